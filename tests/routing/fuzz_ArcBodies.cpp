// libFuzzer target: the ARC body decoders must take any datagram without
// reading past it, and what they accept must keep within its bounds (names
// terminated and short, slots and channels within the capabilities).
#include "dr_bodies.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// Defined empty here, so that log calls made by the decoders link without a logger and print
// nothing.
extern "C" void aud_log_process(uint32_t, const char *, ...) {}

namespace {

// Aborts rather than asserts, so the checks also hold in a build with NDEBUG, and libFuzzer
// reports the input as a crash.
void Check(bool ok)
{
    if (!ok)
        abort();
}

// The search stops at DR_NAME_SIZE, so a name without a terminator is not read past its array: it
// gives n equal to DR_NAME_SIZE and fails the check.
void CheckName(const char *name)
{
    size_t n = strnlen(name, DR_NAME_SIZE);
    Check(n < DR_NAME_SIZE);
}

// Each of these has its own branch in the target below. The first input byte picks one by
// remainder: 9 % 7 is 2, which gives 0x2000.
const uint16_t kOpcodes[] = {0x1000, 0x1100, 0x2000, 0x3000, 0x2010, 0x2200, 0x3200};

} // namespace

// Builds a datagram from the input, parses its header, and goes by the opcode the parser returned,
// so a datagram left as given can reach a branch too. A refusal by a decoder is a proper outcome;
// the checks apply to what it accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The two control bytes must be there; an input of just these two gives an empty datagram.
    if (size < 2)
        return 0;
    // First byte: the opcode; the rest is the datagram, its length field set
    // to its size (so that it gets past the header check) unless the second
    // byte's low bit asks for it as given.
    const uint16_t opcode = kOpcodes[data[0] % (sizeof kOpcodes / sizeof kOpcodes[0])];
    const bool raw = data[1] & 1;
    std::vector<uint8_t> bytes(data + 2, data + size);
    // Under 10 bytes there is no room for the header, so the bytes stay as they came. The fields
    // are big-endian: a size of 300 is written as 0x01, 0x2C.
    if (!raw && bytes.size() >= 10)
    {
        bytes[2] = uint8_t(bytes.size() >> 8);
        bytes[3] = uint8_t(bytes.size());
        bytes[6] = uint8_t(opcode >> 8);
        bytes[7] = uint8_t(opcode);
    }
    // Exactly the datagram's bytes on the heap, so that any over-read shows.
    uint8_t *exact = static_cast<uint8_t *>(malloc(bytes.size() ? bytes.size() : 1));
    // An empty vector may have a null data pointer, which memcpy must not be given. The parser
    // still gets a real one-byte block with length 0.
    if (!bytes.empty())
        memcpy(exact, bytes.data(), bytes.size());

    // The limits are fixed here and not taken from a decoded capabilities body, so the item
    // decoders face the same known bounds on every run.
    dr_limits limits{};
    limits.num_txchannels = 6;
    limits.num_rxchannels = 20;
    limits.max_txflow_slots = 4;
    limits.max_rxflow_slots = 4;
    limits.max_txflows = 8;
    limits.max_rxflows = 8;
    limits.num_txlabels = 3;
    limits.num_interfaces = 2;

    dr_message msg{};
    dr_header h{};
    if (dr_message_parse(exact, bytes.size(), &msg, &h) == AUD_SUCCESS)
    {
        Check(msg.length == bytes.size());
        uint16_t count = 0, lower = 0;
        if (h.opcode == 0x1000)
        {
            dr_capabilities_body caps;
            if (dr_capabilities_body_decode(&msg, h.version, &caps) == AUD_SUCCESS)
                Check(caps.limits.num_interfaces <= DR_MAX_INTERFACES);
        }
        else if (h.opcode == 0x1100)
        {
            uint32_t v32;
            uint16_t v16;
            if (dr_message_items(&msg, 4, &count, &lower) == AUD_SUCCESS)
                for (uint16_t i = 0; i < count; i++)
                {
                    // Each id is read at both widths, whatever its type. The results are dropped,
                    // as the point is that neither read leaves the datagram.
                    uint16_t id = dr_get_u16(dr_message_item(&msg, 4, i));
                    (void)dr_property_body_u32(&msg, id, &v32);
                    (void)dr_property_body_u16(&msg, id, &v16);
                }
        }
        else if (h.opcode == 0x2000 && dr_message_items(&msg, DR_TXCHANNEL_ITEM_SIZE, &count, &lower) == AUD_SUCCESS)
        {
            // The lower bound handed to the item decoders is the end of the item table: 12 bytes
            // of header and body start, then count items.
            Check(size_t(lower) == 12 + size_t(count) * DR_TXCHANNEL_ITEM_SIZE && lower <= msg.length);
            for (uint16_t i = 0; i < count; i++)
            {
                dr_txchannel_body b;
                // A refused item does not end the loop, so the ones after it are still decoded.
                if (dr_txchannel_body_decode(&msg, i, lower, &limits, &b) != AUD_SUCCESS)
                    continue;
                Check(b.id >= 1 && b.id <= limits.num_txchannels);
                CheckName(b.name);
                // An accepted transmit channel name is not empty and holds none of the three
                // characters listed.
                Check(b.name[0] && !strpbrk(b.name, ".@="));
                for (uint8_t k = 0; k < b.encodings.count; k++)
                    (void)dr_encodings_body_get(&b.encodings, k);
            }
        }
        else if (h.opcode == 0x3000 && dr_message_items(&msg, DR_RXCHANNEL_ITEM_SIZE, &count, &lower) == AUD_SUCCESS)
        {
            for (uint16_t i = 0; i < count; i++)
            {
                dr_rxchannel_body b;
                if (dr_rxchannel_body_decode(&msg, i, lower, &limits, &b) != AUD_SUCCESS)
                    continue;
                Check(b.id >= 1 && b.id <= limits.num_rxchannels);
                CheckName(b.name);
                CheckName(b.sub_channel);
                CheckName(b.sub_device);
                // A subscribed channel must name the channel it is subscribed to; the device name
                // may be empty.
                Check(!b.subscribed || b.sub_channel[0]);
            }
        }
        else if (h.opcode == 0x2010 && dr_message_items(&msg, DR_TXLABEL_ITEM_SIZE, &count, &lower) == AUD_SUCCESS)
        {
            for (uint16_t i = 0; i < count; i++)
            {
                dr_txlabel_body b;
                if (dr_txlabel_body_decode(&msg, i, lower, &limits, &b) != AUD_SUCCESS)
                    continue;
                // Slots count from 1, but a channel of 0 is allowed here.
                Check(b.slot >= 1 && b.slot <= limits.num_txlabels && b.channel <= limits.num_txchannels);
                CheckName(b.text);
            }
        }
        else if (h.opcode == 0x2200 && dr_message_items(&msg, DR_FLOW_ITEM_SIZE, &count, &lower) == AUD_SUCCESS)
        {
            for (uint16_t i = 0; i < count; i++)
            {
                dr_txflow_body b;
                if (dr_txflow_body_decode(&msg, i, lower, &limits, &b) != AUD_SUCCESS)
                    continue;
                Check(b.num_slots <= limits.max_txflow_slots && b.num_addresses <= DR_MAX_INTERFACES);
                CheckName(b.name);
                // Runs one index past the last slot on purpose: even then the answer must be 0 or
                // a channel up to 6.
                for (uint16_t s = 0; s <= b.num_slots; s++)
                    Check(dr_txflow_body_slot(&b, s, &limits) <= limits.num_txchannels);
            }
        }
        else if (h.opcode == 0x3200 && dr_message_items(&msg, DR_FLOW_ITEM_SIZE, &count, &lower) == AUD_SUCCESS)
        {
            for (uint16_t i = 0; i < count; i++)
            {
                dr_rxflow_body b;
                if (dr_rxflow_body_decode(&msg, i, lower, &limits, &b) != AUD_SUCCESS)
                    continue;
                Check(b.num_slots <= limits.max_rxflow_slots && b.num_interfaces <= limits.num_interfaces);
                // Again one slot too many, and channels 0 to 37 with 20 present: a slot must not
                // claim channel 0 or one from 21 up.
                for (uint16_t s = 0; s <= b.num_slots; s++)
                    for (uint16_t c = 0; c <= limits.num_rxchannels + 17; c++)
                        Check(!dr_rxflow_body_slot_has(&b, s, c, &limits) || (c >= 1 && c <= limits.num_rxchannels));
            }
        }
    }
    free(exact);
    return 0;
}
