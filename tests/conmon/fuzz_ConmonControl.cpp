// libFuzzer target: the control message decoders (validator, parsers,
// subscription merge) must take any bytes without reading past them, and
// whatever they accept must come out inside its field ranges; the builders
// must take any name and body without writing past their buffer.
#include "conmon_control.h"
#include "conmon_subscription.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// abort() is what libFuzzer records as a crash, and unlike assert it still works in a build with
// NDEBUG.
void Check(bool ok)
{
    if (!ok)
        abort();
}

bool Terminated(const char *text, size_t field)
{
    // Bounded by the field size, so a missing terminator fails the check instead of sending the
    // check itself past the field.
    return std::memchr(text, 0, field) != nullptr;
}

// Both tables outlive a single input, so what one input subscribes is still there for the next;
// Decode empties only g_remote, at sizes divisible by 7.
conmon_subscription_table *g_remote = conmon_subscription_table_new(CONMON_SUBSCRIPTION_TABLE_SIZE);
conmon_subscription_table *g_local = conmon_subscription_table_new(CONMON_SUBSCRIPTION_TABLE_SIZE);

void Decode(const uint8_t *data, size_t size)
{
    const uint16_t status = conmon_control_validate(data, size);
    Check(status == 0 || status == 3 || status == 4 || status == 6 || status == 7 || status == 9);

    conmon_connect_response connect;
    if (conmon_control_parse_connect_response(data, size, &connect) == 0) {
        Check(status == 0);
        Check(connect.networks.count <= CONMON_MAX_NETWORKS);
        Check(Terminated(connect.dante_device_name, sizeof connect.dante_device_name));
        Check(Terminated(connect.dns_domain_name, sizeof connect.dns_domain_name));
    }
    conmon_networks networks;
    if (conmon_control_parse_networks(data, size, &networks) == 0)
        Check(networks.count <= CONMON_MAX_NETWORKS);
    char name[CONMON_NAME_SIZE];
    if (conmon_control_parse_device_name(data, size, name) == 0)
        Check(Terminated(name, sizeof name));
    char domain[CONMON_DOMAIN_SIZE];
    if (conmon_control_parse_dns_domain_name(data, size, domain) == 0)
        Check(Terminated(domain, sizeof domain));
    conmon_channel_event event;
    if (conmon_control_parse_channel_message(data, size, &event) == 0) {
        // The event points into the input instead of holding a copy, so the whole message must lie
        // between data and data + size.
        Check(event.message >= data && event.message + event.message_size <= data + size);
        Check(event.message_size >= 24 && event.message_size <= 1472);
        Check(event.handler_index <= 1 && event.channel_type < CONMON_NUM_CHANNEL_TYPES);
        Check(Terminated(event.sender_name, sizeof event.sender_name));
    }

    const uint16_t count = conmon_control_get_subscription_count(data, size);
    conmon_subscription sub;
    // The cap of 128 bounds the work per input when the count is large.
    for (uint16_t i = 0; i < count && i < 128; ++i) {
        Check(conmon_control_parse_subscription(data, size, i, &sub) == 0);
        Check(Terminated(sub.name, sizeof sub.name));
        Check(sub.addresses.count <= 2 && sub.addresses.mask <= 3);
    }
    // The index equal to the count is one past the last record and must be refused; with a count
    // of 0 that is index 0.
    Check(conmon_control_parse_subscription(data, size, count, &sub) != 0);

    conmon_subscription *changed[CONMON_SUBSCRIPTION_TABLE_SIZE];
    uint16_t num_changed = 0;
    // The parity of the size picks the third argument, so both of its values occur without
    // spending an input byte.
    const aud_error merged = conmon_subscription_apply_message(g_remote, g_local, size & 1, data, size, changed,
                                                               CONMON_SUBSCRIPTION_TABLE_SIZE, &num_changed);
    Check(merged == 0 || merged == 4 || merged == 35);
    Check(num_changed <= CONMON_SUBSCRIPTION_TABLE_SIZE);
    for (uint16_t i = 0; i < num_changed; ++i)
        Check(changed[i] >= g_remote->records && changed[i] < g_remote->records + g_remote->capacity);
    // Keep the table from filling once and for all.
    if (size % 7 == 0)
        conmon_subscription_table_clear(g_remote);
}

// The input as a builder's arguments, into a buffer of exactly the given capacity.
void Build(const uint8_t *data, size_t size)
{
    // Four bytes steer the call and the text starts after them; a shorter input has no data[3] to
    // read.
    if (size < 4)
        return;
    // Ranges from 0 to 2295: bytes 2 and 5 give 21. The allocation below has just this size, so a
    // sanitizer sees the first byte written past it.
    const size_t capacity = data[0] * 8u + data[1];
    // Gives 0x1000 to 0x1FF0 in steps of 0x10; a byte of 0x50 makes 0x1500.
    const uint16_t version = uint16_t(0x1000 + (data[2] << 4));
    char text[64] = {};
    // At most 63 bytes are copied, so the last zero of text stays as its terminator.
    const size_t textSize = size - 4 < sizeof text - 1 ? size - 4 : sizeof text - 1;
    std::memcpy(text, data + 4, textSize);
    // malloc(0) may return null, so one byte is requested while the builder is still told 0.
    uint8_t *buf = static_cast<uint8_t *>(malloc(capacity ? capacity : 1));
    aud_error r = 0;
    // The low two bits pick the builder and the higher ones feed its arguments: 0x65 picks
    // subscribe and passes 6 as the type.
    switch (data[3] % 4) {
    case 0:
        r = conmon_control_init_connect(buf, capacity, version, 1, text, data[3] & 4);
        break;
    case 1:
        r = conmon_control_init_subscribe(buf, capacity, version, 1, data[3] >> 4, 0, text);
        break;
    case 2:
        r = conmon_control_init_register(buf, capacity, version, 1, data[3] & 4, data[3] >> 4, data[2] & 3, 0);
        break;
    default: {
        uint8_t id[8] = {};
        std::memcpy(id, data, size < 8 ? size : 8);
        r = conmon_control_init_send_message(buf, capacity, version, 1, data[3] >> 4, id, text, 0xFFFF, text, data,
                                             size);
        break;
    }
    }
    Check(r == 0 || r == 3);
    // A message that was built must fit the buffer and pass the validator at its own stated
    // length, which ties the builders to the decoders.
    if (r == 0) {
        Check(conmon_control_get_length(buf) <= capacity);
        Check(conmon_control_validate(buf, conmon_control_get_length(buf)) == 0);
    }
    free(buf);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A heap block of the input's exact size lets a sanitizer catch a read one byte past the end;
    // an empty input still gets a valid pointer.
    uint8_t *copy = static_cast<uint8_t *>(malloc(size ? size : 1));
    if (size)
        std::memcpy(copy, data, size);
    Decode(copy, size);
    Build(copy, size);
    free(copy);
    return 0;
}
