/*
 * Plays the device side of a binary request and reply protocol: Answer checks one request, picks a
 * builder by opcode and returns the reply bytes, or an empty vector for no answer. The builders
 * start with header, write fixed fields at absolute offsets, append strings and records behind
 * them and close with finish, which stores the total length. Paged lists go through fitPage, which
 * rebuilds the page with fewer entries while it is too big. Faults listed in the model per opcode
 * are worked into the replies as deliberately wrong data. The one value changed between calls is
 * the caller's capabilities counter.
 */
#include "ArcPeerCodec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ArcPeerCodec {
namespace {

using Fault = DanteDeviceModel::Fault;

// Size limit in bytes for a page of two or more entries; fitPage does not apply it to a page of
// one.
const size_t kMax = 1400;

// A reply being written: fixed offsets are put directly; heap data is
// appended at the end at an even offset.
struct Reply
{
    // The end of this vector is where the next heap item goes, so a builder has to grow the fixed
    // part to its full size before the first alloc. Otherwise heap data would land inside the
    // table.
    std::vector<uint8_t> b;

    // Never shrinks, and new bytes are zero. Builders rely on that for fields they don't write.
    void grow(size_t n)
    {
        if (b.size() < n)
            b.resize(n);
    }
    void u8(size_t at, uint8_t v)
    {
        grow(at + 1);
        b[at] = v;
    }
    void u16(size_t at, uint16_t v)
    {
        grow(at + 2);
        // High byte first: 0x0112 is stored as 01 12.
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
    }
    void u32(size_t at, uint32_t v)
    {
        u16(at, uint16_t(v >> 16));
        u16(at + 2, uint16_t(v));
    }
    size_t alloc(size_t n)
    {
        // Rounds up to an even offset: a reply of 13 bytes gives 14, one of 12 gives 12. Offsets
        // count from the start of the datagram. They are handed out instead of pointers because
        // growing may move the buffer.
        size_t at = (b.size() + 1) & ~size_t(1);
        grow(at + n);
        return at;
    }
    uint16_t text(const std::string &s)
    {
        size_t at = alloc(s.size() + 1);
        // One byte more than the length is copied so that the terminating zero goes along.
        std::memcpy(b.data() + at, s.c_str(), s.size() + 1);
        return uint16_t(at);
    }
    // An 8-byte address record: u8 0, u8 family 2, u16 port, u32 address.
    uint16_t address(const DanteDeviceModel::Address &a)
    {
        size_t at = alloc(8);
        u8(at + 1, 2);
        u16(at + 2, a.port);
        u32(at + 4, a.ipv4);
        return uint16_t(at);
    }
    // An encodings record: 48 kHz, one encoding, 24-bit PCM.
    uint16_t encodings()
    {
        size_t at = alloc(8);
        // Each call appends a new record; entries do not share one, so a channel costs 8 bytes
        // here besides its table entry and strings.
        u32(at, 48000);
        u8(at + 4, 0);
        u8(at + 5, 1);
        u16(at + 6, 24);
        return uint16_t(at);
    }
};

Reply header(const DanteDeviceModel &m, const uint8_t *request, uint16_t result)
{
    // The length at offset 2 stays 0 until finish. Reading the request up to offset 7 relies on
    // the size check in Answer.
    Reply r;
    r.grow(10);
    r.u16(0, m.arcVersion);
    r.u16(4, Get16(request + 4));  // sequence echoed
    r.u16(6, Get16(request + 6));  // opcode echoed
    r.u16(8, result);
    return r;
}

void finish(Reply &r)
{
    // Has to come after the last append, or the length would miss the added bytes.
    r.u16(2, uint16_t(r.b.size()));
}

Fault faultFor(const DanteDeviceModel &m, uint16_t opcode)
{
    auto it = m.faults.find(opcode);
    // The faults are keyed by opcode, so a model can break one kind of reply and answer the others
    // normally.
    return it == m.faults.end() ? Fault::None : it->second;
}

std::vector<uint8_t> capabilities(const DanteDeviceModel &m, const uint8_t *req, unsigned *count)
{
    // The counter rises before any fault is looked at, so refused requests count as well. The
    // caller must pass a valid pointer.
    unsigned previous = (*count)++;
    Fault fault = faultFor(m, 0x1000);
    if (fault == Fault::NoCapabilities)
    {
        // The refusal is the bare 10-byte header with another result code.
        Reply r = header(m, req, 0x0601);
        finish(r);
        return r.b;
    }
    Reply r = header(m, req, 0x0001);
    // With the CountsChange fault the transmit count grows by one per request: a model with 8
    // channels and a counter starting at 0 reports 8, then 9, then 10.
    uint16_t tx = uint16_t(m.tx.size() + (fault == Fault::CountsChange ? previous : 0));
    r.u16(10, m.capabilityFlags);
    r.u16(12, tx);
    r.u16(14, uint16_t(m.rx.size()));
    r.u16(16, 0);
    r.u16(18, m.maxTxFlowSlots);
    r.u16(20, m.maxRxFlowSlots);
    r.u16(22, m.maxTxFlows);
    r.u16(24, m.maxRxFlows);
    // Counts the label slots, empty ones included, whereas txLabels lists just the filled ones.
    r.u16(26, uint16_t(m.txLabels.size()));
    r.u16(28, 0);
    r.u16(30, m.interfaces);
    r.u32(32, m.features);
    r.u16(36, 0);
    r.u16(38, 0);
    finish(r);
    return r.b;
}

// The order is the order on the wire. The length of 16 is repeated in propertyAvailability as the
// count byte and the loop bound, so the three must change together.
const uint16_t kAvailIds[16] = {0x8204, 0x8205, 0x0210, 0x0211, 0x8301, 0x8302, 0x8306, 0x8304,
                                0x0310, 0x0311, 0x0303, 0x8021, 0x00F0, 0x0022, 0x0201, 0x8060};

std::vector<uint8_t> propertyAvailability(const DanteDeviceModel &m, const uint8_t *req)
{
    Reply r = header(m, req, 0x0001);
    r.u8(10, 0);
    r.u8(11, 16);
    for (int i = 0; i < 16; i++)
    {
        r.u16(12 + 4 * i, kAvailIds[i]);
        // Absent ids are still listed, with a 0, so the reply has a fixed size of 12 + 4 * 16 = 76
        // bytes. properties, in contrast, leaves them out.
        r.u16(14 + 4 * i, m.properties.count(kAvailIds[i]) ? 1 : 0);
    }
    finish(r);
    return r.b;
}

std::vector<uint8_t> names(const DanteDeviceModel &m, const uint8_t *req)
{
    Reply r = header(m, req, 0x0001);
    r.grow(10);
    std::string n = m.defaultName;
    // The name sits directly behind the header, without an offset pointing to it: four letters
    // make 10 + 4 + 1 = 15 bytes.
    r.b.insert(r.b.end(), n.begin(), n.end());
    r.b.push_back(0);
    finish(r);
    return r.b;
}

std::vector<uint8_t> properties(const DanteDeviceModel &m, const uint8_t *req, size_t size)
{
    unsigned asked = size >= 12 ? req[11] : 0;
    // The ids must all lie inside the request: 3 ids need 18 bytes. A request of 10 or 11 bytes
    // fails here too, since even no ids need 12.
    if (12 + 2 * size_t(asked) > size)
        return {};
    std::vector<uint16_t> ids;
    for (unsigned i = 0; i < asked; i++)
    {
        uint16_t id = Get16(req + 12 + 2 * i);
        // Unknown ids are dropped silently, so the reply may hold fewer entries than were asked
        // for, in the order of the request.
        if (m.properties.count(id))
            ids.push_back(id);
    }
    Reply r = header(m, req, 0x0001);
    r.u8(10, 0);
    r.u8(11, uint8_t(ids.size()));
    r.grow(12 + 4 * ids.size());
    for (size_t i = 0; i < ids.size(); i++)
    {
        uint32_t value = m.properties.at(ids[i]);
        r.u16(12 + 4 * i, ids[i]);
        // Ids with the top bit set, such as 0x8204, carry a 32-bit value in the heap and an offset
        // in the table; others, such as 0x0210, carry the low 16 bits in the table itself. With
        // two ids the table ends at 20, so the first heap value goes there.
        if (ids[i] & 0x8000)
        {
            size_t at = r.alloc(4);
            r.u32(at, value);
            r.u16(14 + 4 * i, uint16_t(at));
        }
        else
            r.u16(14 + 4 * i, uint16_t(value));
    }
    // Overwrites the value field of the first entry with an offset 4 bytes past the end: a 24-byte
    // reply gets 28. The field already exists, so the length does not change.
    if (faultFor(m, 0x1100) == Fault::OffsetOutside && !ids.empty())
        r.u16(14, uint16_t(r.b.size() + 4));
    finish(r);
    return r.b;
}

std::vector<uint8_t> secondProperties(const DanteDeviceModel &m, const uint8_t *req)
{
    // Fixed content; the model supplies no more than the version in the header.
    Reply r = header(m, req, 0x0001);
    r.u16(10, 0);
    r.u16(12, 0);
    r.u16(14, 1);
    r.u16(16, 2);
    finish(r);
    return r.b;
}

// The first id a paged request asks for: {first, 0}, or {0, id}.
uint16_t startId(const uint8_t *req, size_t size)
{
    // Ids count from 1, and a request without a usable range means from the beginning.
    if (size < 16 || req[11] == 0)
        return 1;
    uint16_t first = Get16(req + 12);
    uint16_t second = Get16(req + 14);
    // {5, 0} starts at 5, {0, 7} at 7 and {0, 0} at 1. The result is never 0, so callers may
    // subtract 1 from it.
    uint16_t start = first ? first : second;
    return start ? start : 1;
}

// Builds a page of up to n entries with build(reply, n) and takes fewer
// while it does not fit in one datagram.
template <typename Build>
Reply fitPage(size_t n, Build build)
{
    // Each try starts from scratch, because the table size, the offsets and the result code all
    // depend on n. Zero or one entry is built after the loop whatever its size.
    for (; n > 1; n--)
    {
        Reply r = build(n);
        if (r.b.size() <= kMax)
            return r;
    }
    return build(n);
}

std::vector<uint8_t> txChannels(const DanteDeviceModel &m, const uint8_t *req, size_t size)
{
    size_t count = m.tx.size();
    size_t start = startId(req, size);
    // With 40 channels a start of 33 leaves 8; a start beyond the last id leaves 0 and gives an
    // empty page.
    size_t left = start <= count ? count - start + 1 : 0;
    size_t want = std::min<size_t>(left, m.itemsPerPage);
    Fault fault = faultFor(m, 0x2000);
    Reply r = fitPage(want, [&](size_t n) {
        // 0x0112 says that more entries follow, 0x0001 that this page is the last. Of 40 channels,
        // a page of 32 from id 1 ends at 32 and gets 0x0112; the next, of 8 from id 33, ends at 40
        // and gets 0x0001.
        Reply p = header(m, req, start + n - 1 < count ? 0x0112 : 0x0001);
        p.u8(10, 0);
        p.u8(11, uint8_t(n));
        p.grow(12 + 8 * n);
        for (size_t i = 0; i < n; i++)
        {
            size_t item = 12 + 8 * i;
            uint16_t id = uint16_t(start + i);
            p.u16(item, id);
            p.u16(item + 2, 0x0002);
            p.u16(item + 4, p.encodings());
            p.u16(item + 6, p.text(m.tx[id - 1].name));
        }
        return p;
    });
    if (want > 0 && fault == Fault::IdBeyondCount)
        r.u16(12, uint16_t(count + 1));
    // Offset 18 is the name field of the first entry, 12 + 6. It is made to point 10 bytes past
    // the end of the reply.
    if (want > 0 && fault == Fault::OffsetOutside)
        r.u16(18, uint16_t(r.b.size() + 10));
    finish(r);
    return r.b;
}

std::vector<uint8_t> rxChannels(const DanteDeviceModel &m, const uint8_t *req, size_t size)
{
    size_t count = m.rx.size();
    size_t start = startId(req, size);
    size_t left = start <= count ? count - start + 1 : 0;
    size_t want = std::min<size_t>(left, m.itemsPerPage);
    Fault fault = faultFor(m, 0x3000);
    Reply r = fitPage(want, [&](size_t n) {
        Reply p = header(m, req, start + n - 1 < count ? 0x0112 : 0x0001);
        p.u8(10, 0);
        p.u8(11, uint8_t(n));
        p.grow(12 + 20 * n);
        for (size_t i = 0; i < n; i++)
        {
            size_t item = 12 + 20 * i;
            uint16_t id = uint16_t(start + i);
            const DanteDeviceModel::RxChannel &c = m.rx[id - 1];
            p.u16(item, id);
            p.u16(item + 2, c.flags);
            p.u16(item + 4, p.encodings());
            // Without a subscription the field keeps the zero from grow, so offset 0 means no
            // string.
            if (!c.subChannel.empty())
                p.u16(item + 6, p.text(c.subChannel));
            if (!c.subDevice.empty())
                p.u16(item + 8, p.text(c.subDevice));
            p.u16(item + 10, p.text(c.name));
            // One bit per interface: one gives 1, two give 3.
            p.u8(item + 12, uint8_t((1u << m.interfaces) - 1));
            p.u8(item + 13, 0);
            p.u16(item + 14, c.subChannel.empty() ? 0 : 9);
        }
        return p;
    });
    if (want > 0 && fault == Fault::IdBeyondCount)
        r.u16(12, uint16_t(count + 1));
    // The name offset of a receive entry is at 10 within the entry, so the first one is at 22.
    if (want > 0 && fault == Fault::OffsetOutside)
        r.u16(22, uint16_t(r.b.size() + 10));
    finish(r);
    return r.b;
}

std::vector<uint8_t> txLabels(const DanteDeviceModel &m, const uint8_t *req, size_t size)
{
    size_t count = m.txLabels.size();
    size_t start = startId(req, size);
    std::vector<uint16_t> slots;
    // Empty slots are skipped but the others keep their numbers: labels "A", "", "C" give slots 1
    // and 3.
    for (size_t s = start; s <= count; s++)
        if (!m.txLabels[s - 1].empty())
            slots.push_back(uint16_t(s));
    size_t want = std::min<size_t>(slots.size(), m.itemsPerPage);
    Reply r = fitPage(want, [&](size_t n) {
        // Compares with the filled slots from start on, so trailing empty slots never announce
        // another page.
        Reply p = header(m, req, n < slots.size() ? 0x0112 : 0x0001);
        p.u8(10, 0);
        p.u8(11, uint8_t(n));
        p.grow(12 + 6 * n);
        for (size_t i = 0; i < n; i++)
        {
            size_t item = 12 + 6 * i;
            uint16_t slot = slots[i];
            p.u16(item, slot);
            // A label belongs to the channel of the same number; a slot beyond the last channel
            // gets 0.
            p.u16(item + 2, slot <= m.tx.size() ? slot : 0);
            p.u16(item + 4, p.text(m.txLabels[slot - 1]));
        }
        return p;
    });
    if (want > 0 && faultFor(m, 0x2010) == Fault::IdBeyondCount)
        r.u16(12, uint16_t(count + 1));
    finish(r);
    return r.b;
}

// Flows with an id from start upward, in id order.
template <typename Flow>
std::vector<const Flow *> flowsFrom(const std::vector<Flow> &flows, uint16_t start)
{
    std::vector<const Flow *> out;
    for (const Flow &f : flows)
        if (f.id >= start)
            out.push_back(&f);
    // The model may list flows in any order. Sorting by id lets a client continue from the last id
    // it received without missing one. The pointers refer into the model's vector, which must stay
    // unchanged while they are used.
    std::sort(out.begin(), out.end(), [](const Flow *a, const Flow *b) { return a->id < b->id; });
    return out;
}

void txFlowRecord(const DanteDeviceModel &m, Reply &p, size_t item, const DanteDeviceModel::TxFlow &f)
{
    const bool ext = m.arcVersion >= 0x2601;
    const size_t na = f.addresses.size(), ns = f.slotChannels.size();
    // The record is reserved whole before any address or extension is appended, so its two arrays
    // stay contiguous. One address, four slots and the extension offset take 16 + 2 + 8 + 2 = 28
    // bytes.
    size_t rec = p.alloc(16 + 2 * na + 2 * ns + (ext ? 2 : 0));
    p.u16(item, uint16_t(rec));
    p.u16(rec, f.id);
    p.u16(rec + 2, f.flags);
    p.u32(rec + 4, 0);
    p.u16(rec + 10, 0);
    p.u16(rec + 12, uint16_t(na));
    p.u16(rec + 14, uint16_t(ns));
    for (size_t a = 0; a < na; a++)
        p.u16(rec + 16 + 2 * a, p.address(f.addresses[a]));
    for (size_t s = 0; s < ns; s++)
        p.u16(rec + 16 + 2 * na + 2 * s, f.slotChannels[s]);
    if (ext)
    {
        // u16 field count, then fields 1..8 at 2 x field; field 5 the name.
        size_t e = p.alloc(18);
        p.u16(e, 8);
        p.u16(e + 10, p.text(f.name));
        // The extension offset takes the last two bytes of the record, right after the slot
        // channels; older versions have neither.
        p.u16(rec + 16 + 2 * na + 2 * ns, uint16_t(e));
    }
}

void rxFlowRecord(const DanteDeviceModel &m, Reply &p, size_t item, const DanteDeviceModel::RxFlow &f)
{
    // Receive flows gain their extension at 0x2600, transmit flows at 0x2601, so a model at 0x2600
    // has it on one side alone.
    const bool ext = m.arcVersion >= 0x2600;
    const size_t ni = f.addresses.size(), ns = f.slotChannels.size();
    // Unless the model sets a size, a slot is a bitmap of the receive channels in 16-bit words: 16
    // channels need 2 bytes, 17 need 4, and no channels still take 2.
    const size_t slotSize = m.rxSlotBytes ? m.rxSlotBytes : std::max<size_t>(2, 2 * ((m.rx.size() + 15) / 16));
    size_t rec = p.alloc(18 + 2 * ni + 2 * ns + (ext ? 2 : 0));
    p.u16(item, uint16_t(rec));
    p.u16(rec, f.id);
    p.u16(rec + 2, f.flags);
    p.u16(rec + 12, uint16_t(ni));
    p.u16(rec + 14, uint16_t(ns));
    p.u16(rec + 16, uint16_t(slotSize));
    for (size_t a = 0; a < ni; a++)
        p.u16(rec + 18 + 2 * a, p.address(f.addresses[a]));
    for (size_t s = 0; s < ns; s++)
    {
        size_t bits = p.alloc(slotSize);
        for (uint16_t ch : f.slotChannels[s])
            if (ch >= 1 && (ch - 1u) / 16u < slotSize / 2)
            {
                size_t w = bits + 2 * ((ch - 1u) / 16u);
                // Reads the word back so that several channels can share it. Channel 18 sets bit 1
                // of the second word, since 17 / 16 = 1 and 17 % 16 = 1.
                p.u16(w, uint16_t(Get16(p.b.data() + w) | (1u << ((ch - 1u) % 16u))));
            }
        p.u16(rec + 18 + 2 * ni + 2 * s, uint16_t(bits));
    }
    if (ext)
    {
        // The extension block is 12 zero bytes; the record just points to it.
        size_t e = p.alloc(12);
        p.u16(rec + 18 + 2 * ni + 2 * ns, uint16_t(e));
    }
}

// Shared by both directions; record is the function that appends one flow and stores its offset at
// the given table position. It may run several times for the same flow when fitPage retries, so it
// must depend on its arguments alone.
template <typename Flow, typename Record>
std::vector<uint8_t> flows(const DanteDeviceModel &m, const uint8_t *req, size_t size, uint16_t opcode,
                           const std::vector<Flow> &all, uint16_t maxFlows, Record record)
{
    std::vector<const Flow *> from = flowsFrom(all, startId(req, size));
    size_t want = std::min<size_t>(from.size(), m.itemsPerPage);
    Fault fault = faultFor(m, opcode);
    Reply r = fitPage(want, [&](size_t n) {
        Reply p = header(m, req, n < from.size() ? 0x0112 : 0x0001);
        p.u8(10, 0);
        p.u8(11, uint8_t(n));
        p.grow(12 + 2 * n);
        for (size_t i = 0; i < n; i++)
            record(m, p, 12 + 2 * i, *from[i]);
        return p;
    });
    // The table holds offsets, not ids, so the first record is found through offset 12, and the id
    // at its start is replaced by one above the allowed number of flows.
    if (want > 0 && fault == Fault::IdBeyondCount)
        r.u16(Get16(r.b.data() + 12), uint16_t(maxFlows + 1));
    if (want > 0 && fault == Fault::OffsetOutside)
        r.u16(12, uint16_t(r.b.size() + 2));
    finish(r);
    return r.b;
}

} // namespace

uint16_t Get16(const uint8_t *p)
{
    // Big-endian, the counterpart of Reply::u16. It checks no bounds; two readable bytes are the
    // caller's duty.
    return uint16_t((p[0] << 8) | p[1]);
}

std::vector<uint8_t> Answer(const DanteDeviceModel &model, const uint8_t *request, size_t size,
                            unsigned *capabilitiesCount)
{
    // The size test comes first because the other two read up to offset 9. The length field must
    // equal the datagram size and the result field must be 0; anything else gets no answer.
    if (size < 10 || Get16(request + 2) != size || Get16(request + 8) != 0)
        return {};
    const uint16_t opcode = Get16(request + 6);
    const Fault fault = faultFor(model, opcode);
    // Checked before the builders run, so a silenced capabilities request does not raise the
    // counter.
    if (fault == Fault::Silence)
        return {};
    std::vector<uint8_t> reply;
    switch (opcode)
    {
    case 0x1000: reply = capabilities(model, request, capabilitiesCount); break;
    case 0x1102: reply = propertyAvailability(model, request); break;
    case 0x1002: reply = names(model, request); break;
    case 0x1100: reply = properties(model, request, size); break;
    case 0x3300: reply = secondProperties(model, request); break;
    case 0x2000: reply = txChannels(model, request, size); break;
    case 0x3000: reply = rxChannels(model, request, size); break;
    case 0x2010: reply = txLabels(model, request, size); break;
    case 0x2200: reply = flows(model, request, size, opcode, model.txFlows, model.maxTxFlows, txFlowRecord); break;
    case 0x3200: reply = flows(model, request, size, opcode, model.rxFlows, model.maxRxFlows, rxFlowRecord); break;
    default: return {};
    }
    // Cutting comes after finish has stored the length: a 40-byte reply is sent as 36 bytes while
    // still claiming 40. Replies of 12 bytes or less, empty ones included, are left alone.
    if (fault == Fault::CutReply && reply.size() > 12)
        reply.resize(reply.size() - 4);  // the length field still says the whole
    return reply;
}

} // namespace ArcPeerCodec
