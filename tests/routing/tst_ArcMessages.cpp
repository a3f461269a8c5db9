/*
 * Checks how the dr_ message layer reads and writes its datagrams, without any network. Builder
 * functions assemble replies byte by byte at absolute offsets: a ten-byte header, then in list
 * replies the item count at 10 and the items from 12. decodeAll takes such a reply through the
 * layer in its working order, which is parse, find the item list, then decode each item against
 * the device limits. The table test compares the first error with an expected number, and the
 * corruption test sends damaged copies of the good samples down the same path. The other tests
 * look at single decoded fields, the offset resolver, the request builder and the result codes.
 */
#include "ArcBytes.h"

#include "dr_bodies.h"
#include "dr_error.h"
#include "dr_message.h"

#include <QtTest>

#include <memory>

// QFETCH and addColumn need the vector as a metatype, and the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

namespace {

const uint16_t kVersion = 0x2701;

// The boundary rows depend on these numbers: transmit channel 5, flow 9, slot count 5 and
// interface count 3 are each one too many. Twenty receive channels need more than one 16-bit mask
// word, which is what the rx flow tests with four-byte slot records use.
dr_limits standardLimits()
{
    dr_limits l{};
    l.num_txchannels = 4;
    l.num_rxchannels = 20;
    l.max_txflow_slots = 4;
    l.max_rxflow_slots = 4;
    l.max_txflows = 8;
    l.max_rxflows = 8;
    l.num_txlabels = 4;
    l.num_interfaces = 2;
    return l;
}

// One transmit channel item; the encodings record at 20, the name at 28.
std::vector<uint8_t> txChannel(uint16_t id, const std::string &name, uint16_t nameOffset = 28, bool terminate = true)
{
    ArcBytes m(kVersion, DR_OP_TXCHANNELS, DR_RESULT_SUCCESS);
    // The item fills bytes 12 to 19, so the encodings record at 20 is the first byte an item
    // offset may point to. A nameOffset other than 28 changes only the pointer in the item; the
    // text itself stays at 28.
    m.items(1).put16(12, id).put16(14, 0x0002).put16(16, 20).put16(18, nameOffset);
    m.put32(20, 48000).put8(24, 0).put8(25, 1).put16(26, 24);
    m.text(28, name);
    // Dropping the last byte removes the terminator, so the name runs up to the end of the
    // message. This happens before done(), so that the length field agrees with the shortened
    // size.
    if (!terminate)
        m.b.pop_back();
    return m.done();
}

// One receive channel item (20 bytes) and its texts from 32.
std::vector<uint8_t> rxChannel(uint16_t id, uint16_t flags, const std::string &name, const std::string &subChannel,
                               const std::string &subDevice)
{
    ArcBytes m(kVersion, DR_OP_RXCHANNELS, DR_RESULT_SUCCESS);
    m.grow(32);
    m.items(1).put16(12, id).put16(14, flags).put8(24, 0x3).put8(25, 0x1).put16(26, 9);
    size_t at = 32;
    // Writes the text at the next free byte and its offset into the item. With "In 2", "output1"
    // and "stagebox" the offsets are 32, 37 and 45, each step being the text length plus its NUL.
    // An empty string writes neither offset nor text, which the decoder takes as an absent field.
    auto place = [&](size_t itemField, const std::string &s) {
        if (s.empty())
            return;
        m.put16(itemField, uint16_t(at)).text(at, s);
        at += s.size() + 1;
    };
    place(22, name);
    place(18, subChannel);
    place(20, subDevice);
    return m.done();
}

// The defaults describe a flow that standardLimits() accepts, so a test changes just the field it
// is about.
struct TxFlowSpec
{
    uint16_t id = 1;
    uint16_t flags = 0;
    uint16_t addresses = 1;
    uint16_t slotCount = 2;
    // Only the offset stored in the item; txFlow() writes the record at 14 whatever this says.
    uint16_t recordOffset = 14;
    // Ends the message after the fixed part of the record, before the address offsets.
    bool cut = false;
};

// One transmit flow record at 14: addresses, slot ids 1, 2 ..., and an
// extension record naming the flow "mic-feed".
std::vector<uint8_t> txFlow(const TxFlowSpec &s)
{
    ArcBytes m(kVersion, DR_OP_TXFLOWS, DR_RESULT_SUCCESS);
    m.items(1).put16(12, s.recordOffset);
    size_t r = 14;
    m.put16(r, s.id).put16(r + 2, s.flags).put32(r + 4, 7).put16(r + 10, 9).put16(r + 12, s.addresses).put16(r + 14, s.slotCount);
    // The lists have variable length, so each position follows from the counts. With one address
    // and two slots the slot ids start at 32, the extension offset is at 36, the address record at
    // 38, the extension record at 46 and the name at 64. All records start on even offsets, since
    // an odd one is refused.
    size_t slotsAt = r + 16 + 2 * s.addresses;
    size_t extOffsetAt = slotsAt + 2 * s.slotCount;
    size_t heap = extOffsetAt + 2;
    if (s.cut)
        return m.done();
    for (uint16_t a = 0; a < s.addresses; a++)
    {
        // Each address record takes eight bytes and its number also goes into port and address, so
        // a decoder that mixes up two entries shows: the second one has port 4322.
        size_t rec = heap + 8 * a;
        m.put16(r + 16 + 2 * a, uint16_t(rec)).put8(rec, 0).put8(rec + 1, 2).put16(rec + 2, uint16_t(4321 + a));
        m.put32(rec + 4, 0xEFFF0A00u + a);  // 239.255.10.x
    }
    for (uint16_t i = 0; i < s.slotCount; i++)
        m.put16(slotsAt + 2 * i, uint16_t(i + 1));
    size_t ext = heap + 8 * s.addresses;
    size_t name = ext + 18;
    m.put16(extOffsetAt, uint16_t(ext)).put16(ext, 8).put16(ext + 10, uint16_t(name)).text(name, "mic-feed");
    return m.done();
}

// As with the transmit flow, the defaults are accepted by standardLimits(). slotSize is the size
// in bytes of one slot's channel mask, so 2 covers channels 1 to 16 and 4 covers 1 to 32.
struct RxFlowSpec
{
    uint16_t id = 1;
    uint16_t interfaces = 1;
    uint16_t slotCount = 2;
    uint16_t slotSize = 2;
    uint16_t slotOffsetShift = 0;  // moves the slot records out of place
};

// One receive flow record at 14 with a unicast address, slot 0 carrying
// receive channels 1 and 3, slot 1 channel 17 (in the second word when the
// slot record has one).
std::vector<uint8_t> rxFlow(const RxFlowSpec &s)
{
    ArcBytes m(kVersion, DR_OP_RXFLOWS, DR_RESULT_SUCCESS);
    m.items(1).put16(12, 14);
    size_t r = 14;
    m.put16(r, s.id).put16(r + 2, 0x0003).put16(r + 12, s.interfaces).put16(r + 14, s.slotCount).put16(r + 16, s.slotSize);
    size_t slotOffsets = r + 18 + 2 * s.interfaces;
    // The last 2 leaves room for a field after the slot offsets that this builder does not fill.
    // By default the slot offsets start at 34, the address record is at 40 and the slot records
    // are at 48 and 50, which makes the message 52 bytes long.
    size_t heap = slotOffsets + 2 * s.slotCount + 2;
    for (uint16_t i = 0; i < s.interfaces; i++)
    {
        size_t rec = heap + 8 * i;
        m.put16(r + 18 + 2 * i, uint16_t(rec)).put8(rec + 1, 2).put16(rec + 2, 14336).put32(rec + 4, 0xC0A80105u + i);
    }
    size_t slotRec = heap + 8 * s.interfaces;
    for (uint16_t i = 0; i < s.slotCount; i++)
    {
        size_t at = slotRec + s.slotSize * i;
        // Only the stored offset is shifted, not the record. A shift of 2 turns 48 and 50 into 50
        // and 52, and 52 is the end of the default message, so the second slot record has no bytes
        // left.
        m.put16(slotOffsets + 2 * i, uint16_t(at + s.slotOffsetShift));
        // Slot records may stay unwritten below, so the message is extended here to keep every one
        // of them inside it.
        m.grow(at + s.slotSize);
        // Bit n of a mask word stands for channel n + 1: 0x0005 has bits 0 and 2 set, giving
        // channels 1 and 3. In the second word bit 0 is channel 17.
        if (i == 0)
            m.put16(at, 0x0005);
        if (i == 1 && s.slotSize >= 4)
            m.put16(at + 2, 0x0001);
    }
    return m.done();
}

std::vector<uint8_t> txLabel(uint16_t slot, uint16_t channel, const std::string &text)
{
    ArcBytes m(kVersion, DR_OP_TXLABELS, DR_RESULT_SUCCESS);
    // The item takes bytes 12 to 17, so the text at 18 follows it directly.
    m.items(1).put16(12, slot).put16(14, channel).put16(16, 18).text(18, text);
    return m.done();
}

// The sizes must match what the decoders use, because decodeAll derives the item count check and
// the lower bound for offsets from them. Both flow opcodes fall to the default, and so does an
// opcode changed by the corruption test.
size_t itemSize(uint16_t opcode)
{
    switch (opcode)
    {
    case DR_OP_TXCHANNELS: return DR_TXCHANNEL_ITEM_SIZE;
    case DR_OP_RXCHANNELS: return DR_RXCHANNEL_ITEM_SIZE;
    case DR_OP_TXLABELS: return DR_TXLABEL_ITEM_SIZE;
    case DR_OP_PROPERTIES: return 4;
    default: return DR_FLOW_ITEM_SIZE;
    }
}

// Parses a datagram held in a buffer of exactly its size (so that AddressSanitizer
// sees any read past it) and decodes every item; the first error, or 0.
uint decodeAll(const std::vector<uint8_t> &bytes, const dr_limits &limits, uint *items = nullptr)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    dr_message msg{};
    dr_header h{};
    aud_error e = dr_message_parse(exact.get(), bytes.size(), &msg, &h);
    if (e)
        return e;
    // A capabilities reply has fixed fields from byte 10 instead of an item list, so it leaves
    // before the item count is read.
    if (h.opcode == DR_OP_CAPABILITIES)
    {
        dr_capabilities_body caps;
        return dr_capabilities_body_decode(&msg, h.version, &caps);
    }
    uint16_t count = 0, lower = 0;
    size_t size = itemSize(h.opcode);
    // Gives the number of items and, in lower, the offset just past them. The item decoders get
    // lower to refuse offsets that point back into the header or the items.
    e = dr_message_items(&msg, size, &count, &lower);
    if (e)
        return e;
    if (items)
        *items = count;
    for (uint16_t i = 0; i < count; i++)
    {
        switch (h.opcode)
        {
        case DR_OP_TXCHANNELS: {
            dr_txchannel_body b;
            e = dr_txchannel_body_decode(&msg, i, lower, &limits, &b);
            for (uint8_t k = 0; k < b.encodings.count; k++)
                (void)dr_encodings_body_get(&b.encodings, k);
            break;
        }
        case DR_OP_RXCHANNELS: {
            dr_rxchannel_body b;
            e = dr_rxchannel_body_decode(&msg, i, lower, &limits, &b);
            break;
        }
        case DR_OP_TXLABELS: {
            dr_txlabel_body b;
            e = dr_txlabel_body_decode(&msg, i, lower, &limits, &b);
            break;
        }
        case DR_OP_TXFLOWS: {
            dr_txflow_body b;
            e = dr_txflow_body_decode(&msg, i, lower, &limits, &b);
            // The slots are read only after a successful decode, as num_slots is the loop bound
            // and has been checked by then.
            if (!e)
                for (uint16_t s = 0; s < b.num_slots; s++)
                    (void)dr_txflow_body_slot(&b, s, &limits);
            break;
        }
        case DR_OP_RXFLOWS: {
            dr_rxflow_body b;
            e = dr_rxflow_body_decode(&msg, i, lower, &limits, &b);
            if (!e)
                for (uint16_t s = 0; s < b.num_slots; s++)
                    for (uint16_t c = 0; c <= limits.num_rxchannels + 1; c++)
                        (void)dr_rxflow_body_slot_has(&b, s, c, &limits);
            break;
        }
        // Reads each property both as a 32-bit value behind an offset and as a 16-bit value in the
        // item. The results are dropped because a lookup may rightly fail: the good sample
        // contains an odd offset and still has to count as decoded without error.
        case DR_OP_PROPERTIES: {
            uint32_t v32;
            uint16_t v16;
            const uint8_t *item = dr_message_item(&msg, 4, i);
            (void)dr_property_body_u32(&msg, dr_get_u16(item), &v32);
            (void)dr_property_body_u16(&msg, dr_get_u16(item), &v16);
            break;
        }
        default: break;
        }
        if (e)
            return e;
    }
    return 0;
}

std::vector<uint8_t> capabilities(uint16_t version, uint16_t interfaces, size_t size = 40)
{
    ArcBytes m(version, DR_OP_CAPABILITIES, DR_RESULT_SUCCESS);
    m.put16(10, 0x0200).put16(12, 4).put16(14, 20).put16(18, 4).put16(20, 4).put16(22, 8).put16(24, 8).put16(26, 4);
    m.put16(30, interfaces).put32(32, 0x20002).put16(36, 0).put16(38, 0);
    // Cuts or pads the body before done() sets the length, so a short reply is consistent in
    // itself and differs only in the fields it lacks.
    m.b.resize(size);
    return m.done();
}

std::vector<uint8_t> properties()
{
    ArcBytes m(kVersion, DR_OP_PROPERTIES, DR_RESULT_SUCCESS);
    // Each item is an id and a 16-bit word. For 0x8301 the word is the offset 24 of a 32-bit
    // value, for 0x0310 it is the value 16 itself, and for 0x8204 it is the odd offset 27.
    m.items(3).put16(12, 0x8301).put16(14, 24).put16(16, 0x0310).put16(18, 16).put16(20, 0x8204).put16(22, 27);
    m.put32(24, 1000000);
    // With 32 bytes the four bytes from 27 would still lie inside the message, so that property
    // can be refused only for its alignment.
    m.grow(32);
    return m.done();
}

// Each sample must decode without error under standardLimits(), since the corruption test first
// checks this. A new opcode in decodeAll needs a sample here to be covered by that test.
std::vector<std::vector<uint8_t>> wellFormedSamples()
{
    return {txChannel(1, "Left"), rxChannel(2, 0x0108, "In 2", "output1", "stagebox"), txFlow({}), rxFlow({}),
            rxFlow({1, 2, 2, 4, 0}), txLabel(1, 2, "Vocal"), capabilities(0x2711, 2), properties()};
}

} // namespace

class tst_ArcMessages : public QObject
{
    Q_OBJECT

private slots:
    void datagrams_data();
    void datagrams();
    void cutAndCorruptedDatagramsStayInside();
    void offsetBounds_data();
    void offsetBounds();
    void requestBuilding();
    void resultCodes_data();
    void resultCodes();
    void channelBodies();
    void flowBodies();
    void capabilitiesAndProperties();
};

// The expected numbers fall into three groups: 4 for a datagram or record whose structure does not
// hold, 3 for a bad text or subscription, and 320 for an id or count outside the device limits.
// Each row departs from a good message in one point, so that the number can be traced to it.
void tst_ArcMessages::datagrams_data()
{
    QTest::addColumn<std::vector<uint8_t>>("bytes");
    QTest::addColumn<uint>("error");

    std::vector<uint8_t> tx = txChannel(1, "Left");
    QTest::newRow("tx channel") << tx << 0u;
    QTest::newRow("shorter than the header") << std::vector<uint8_t>(tx.begin(), tx.begin() + 9) << 4u;
    QTest::newRow("header only, no item count") << ArcBytes(kVersion, DR_OP_TXCHANNELS, 1).done() << 4u;
    QTest::newRow("length field above size") << ArcBytes(kVersion, DR_OP_TXCHANNELS, 1).items(0).done(40) << 4u;
    QTest::newRow("length field below size") << ArcBytes(kVersion, DR_OP_TXCHANNELS, 1).items(0).done(12 - 1) << 4u;
    std::vector<uint8_t> big = ArcBytes(kVersion, DR_OP_TXCHANNELS, 1).items(0).done();
    // The length bytes are set to 1401 too, 0x05 and 0x79, so the size limit is the only thing
    // wrong with the message.
    big.resize(1401);
    big[2] = 1401 >> 8;
    big[3] = 1401 & 0xFF;
    QTest::newRow("longer than 1400") << big << 4u;
    {
        ArcBytes m(kVersion, DR_OP_TXCHANNELS, 1);
        m.items(3).put16(12, 1);
        // Three items of eight bytes would end at 36, but the message stops at 28, after the
        // second.
        m.grow(12 + 8 * 2);
        QTest::newRow("items past the end") << m.done() << 4u;
    }
    QTest::newRow("tx id 0") << txChannel(0, "Left") << 320u;
    QTest::newRow("tx id beyond count") << txChannel(5, "Left") << 320u;
    QTest::newRow("tx name of 31") << txChannel(4, std::string(31, 'n')) << 0u;
    QTest::newRow("tx name of 32") << txChannel(4, std::string(32, 'n')) << 3u;
    QTest::newRow("tx name with @") << txChannel(1, "a@b") << 3u;
    QTest::newRow("tx name empty") << txChannel(1, "") << 3u;
    QTest::newRow("tx name offset into the items") << txChannel(1, "Left", 12) << 3u;
    QTest::newRow("tx name offset past the end") << txChannel(1, "Left", 200) << 3u;
    QTest::newRow("tx name without NUL") << txChannel(1, "Left", 28, false) << 3u;

    QTest::newRow("rx subscribed") << rxChannel(2, 0, "In 2", "output1", "stagebox") << 0u;
    QTest::newRow("rx unsubscribed, no name") << rxChannel(2, 0, "", "", "") << 0u;
    // A subscription to "." means the device itself and is accepted only together with flag bit 3,
    // as this row and the next show.
    QTest::newRow("rx own device without bit 3") << rxChannel(2, 0, "In 2", "output1", ".") << 3u;
    QTest::newRow("rx own device with bit 3") << rxChannel(2, 0x8, "In 2", "output1", ".") << 0u;
    QTest::newRow("rx device name only") << rxChannel(2, 0, "In 2", "", "stagebox") << 3u;
    QTest::newRow("rx id 21") << rxChannel(21, 0, "In", "", "") << 320u;

    QTest::newRow("label") << txLabel(4, 1, "Vocal") << 0u;
    QTest::newRow("label slot 0") << txLabel(0, 1, "Vocal") << 320u;
    QTest::newRow("label slot 5") << txLabel(5, 1, "Vocal") << 320u;

    TxFlowSpec t;
    QTest::newRow("tx flow") << txFlow(t) << 0u;
    // Going back to the defaults before each change keeps the rows independent of their order.
    t = {};
    t.slotCount = 5;
    QTest::newRow("tx flow slots beyond maximum") << txFlow(t) << 320u;
    t = {};
    t.addresses = 3;
    QTest::newRow("tx flow 3 addresses") << txFlow(t) << 320u;
    t = {};
    t.id = 9;
    QTest::newRow("tx flow id beyond maximum") << txFlow(t) << 320u;
    t = {};
    t.id = 0;
    QTest::newRow("tx flow id 0") << txFlow(t) << 320u;
    t = {};
    t.cut = true;
    QTest::newRow("tx flow record cut") << txFlow(t) << 4u;
    t = {};
    t.recordOffset = 15;
    QTest::newRow("tx flow record odd offset") << txFlow(t) << 4u;
    t = {};
    // Offset 10 is even, so alignment does not refuse it; it lies below 14, where the only item
    // ends.
    t.recordOffset = 10;
    QTest::newRow("tx flow record in the header") << txFlow(t) << 4u;

    RxFlowSpec r;
    QTest::newRow("rx flow") << rxFlow(r) << 0u;
    r = {};
    r.slotCount = 5;
    QTest::newRow("rx flow slots beyond maximum") << rxFlow(r) << 320u;
    r = {};
    r.interfaces = 3;
    QTest::newRow("rx flow 3 interfaces") << rxFlow(r) << 320u;
    r = {};
    r.slotOffsetShift = 2;
    QTest::newRow("rx flow slot record past the end") << rxFlow(r) << 4u;

    QTest::newRow("capabilities") << capabilities(0x2711, 2) << 0u;
    QTest::newRow("capabilities 3 interfaces") << capabilities(0x2711, 3) << 320u;
    QTest::newRow("capabilities cut for its version") << capabilities(0x2711, 2, 38) << 4u;
    // The interface count 7 would sit at byte 30, past the 22 bytes sent, and version 0x2500 does
    // not ask for it.
    QTest::newRow("old capabilities, short") << capabilities(0x2500, 7, 22) << 0u;
}

void tst_ArcMessages::datagrams()
{
    QFETCH(std::vector<uint8_t>, bytes);
    QFETCH(uint, error);
    QCOMPARE(decodeAll(bytes, standardLimits()), error);
}

// Every sample cut at every length (length field matching) and with every
// byte replaced by 0x00 and 0xFF: decoding never reads outside the datagram.
void tst_ArcMessages::cutAndCorruptedDatagramsStayInside()
{
    const dr_limits limits = standardLimits();
    for (const std::vector<uint8_t> &sample : wellFormedSamples())
    {
        // An intact sample has to pass first, otherwise an error after a cut would prove nothing.
        QCOMPARE(decodeAll(sample, limits), 0u);
        const uint16_t opcode = dr_get_u16(sample.data() + 6);
        // A cut into the header or the items always refuses the datagram;
        // a cut into the heap may only leave fields absent.
        const size_t itemsEnd = opcode == DR_OP_CAPABILITIES ? 40 : 12 + sample[11] * itemSize(opcode);
        for (size_t cut = 0; cut < sample.size(); cut++)
        {
            std::vector<uint8_t> c(sample.begin(), sample.begin() + cut);
            // The length field occupies bytes 2 and 3, so a shorter cut has none to adjust. For
            // the others it is set to the cut size, or the length check would refuse them all
            // before the decoders were reached.
            if (cut >= 4)
            {
                c[2] = uint8_t(cut >> 8);
                c[3] = uint8_t(cut);
            }
            const uint error = decodeAll(c, limits);
            if (cut < itemsEnd)
                QVERIFY2(error != 0, qPrintable(QString("opcode %1 cut at %2").arg(opcode, 0, 16).arg(cut)));
        }
        // The result is ignored, since a changed byte may leave a valid message, such as another
        // letter in a name. In the low byte of a small offset 0x0B gives 11, which is odd and lies
        // just before the items.
        for (size_t at = 0; at < sample.size(); at++)
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x0B)})
            {
                std::vector<uint8_t> c = sample;
                c[at] = value;
                (void)decodeAll(c, limits);
            }
    }
}

// All rows use a 40-byte message. room is the number of bytes from offset to the upper bound,
// where upper 0 stands for the message length: offset 12 leaves 28, and with upper 24 offset 20
// leaves 4. Alignment 0 accepts any offset and 1 only even ones.
void tst_ArcMessages::offsetBounds_data()
{
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("lower");
    QTest::addColumn<uint>("upper");
    QTest::addColumn<uint>("alignment");
    QTest::addColumn<uint>("minSize");
    QTest::addColumn<int>("room");  // -1: refused

    QTest::newRow("absent") << 0u << 12u << 0u << 0u << 1u << -1;
    QTest::newRow("11 below the items") << 11u << 12u << 0u << 0u << 1u << -1;
    QTest::newRow("in the header, lower raised to 10") << 8u << 0u << 0u << 0u << 1u << -1;
    QTest::newRow("10 with lower 0") << 10u << 0u << 0u << 0u << 1u << 30;
    QTest::newRow("first heap byte") << 12u << 12u << 0u << 0u << 1u << 28;
    QTest::newRow("at the length") << 40u << 12u << 0u << 0u << 1u << -1;
    QTest::newRow("last byte") << 39u << 12u << 0u << 0u << 1u << 1;
    QTest::newRow("min size leaves the message") << 36u << 12u << 0u << 1u << 8u << -1;
    QTest::newRow("min size fits exactly") << 32u << 12u << 0u << 1u << 8u << 8;
    QTest::newRow("odd for 2-aligned") << 13u << 12u << 0u << 1u << 1u << -1;
    QTest::newRow("upper cut to length") << 20u << 12u << 100u << 0u << 1u << 20;
    QTest::newRow("upper below lower") << 20u << 12u << 12u << 0u << 1u << -1;
    QTest::newRow("upper bounds the size") << 20u << 12u << 24u << 0u << 4u << 4;
    QTest::newRow("upper bounds below min") << 20u << 12u << 24u << 0u << 5u << -1;
}

void tst_ArcMessages::offsetBounds()
{
    QFETCH(uint, offset);
    QFETCH(uint, lower);
    QFETCH(uint, upper);
    QFETCH(uint, alignment);
    QFETCH(uint, minSize);
    QFETCH(int, room);
    std::vector<uint8_t> bytes = ArcBytes(kVersion, DR_OP_TXCHANNELS, 1).items(0).done(40);
    bytes.resize(40);
    // The message is set up by hand instead of being parsed, so the resolver is tested alone, with
    // nothing but the pointer and the length 40.
    dr_message msg{bytes.data(), 40};
    uint16_t size = 0;
    const uint8_t *p = dgcp_offset_resolve_sized(&msg, uint16_t(offset), uint16_t(lower), uint16_t(upper), alignment,
                                                 uint16_t(minSize), &size);
    if (room < 0)
        QVERIFY(!p);
    else
    {
        QCOMPARE(p, bytes.data() + offset);
        QCOMPARE(int(size), room);
    }
}

void tst_ArcMessages::requestBuilding()
{
    // A zero capacity stands for the full 1400 bytes, as the size checks further down show.
    dr_packet packet{};
    dr_packet_init(&packet, 0x2800, DR_OP_TXCHANNELS);
    QCOMPARE(dr_get_u16(packet.message), uint16_t(0x271D));  // capped
    QCOMPARE(dr_packet_length(&packet), uint16_t(10));
    QCOMPARE(dr_get_u16(packet.message + 8), uint16_t(0));
    // Initialising the same packet again starts it afresh, so the ranges below follow directly on
    // a new header. A version below the cap is kept as given.
    dr_packet_init(&packet, 0x2500, DR_OP_TXCHANNELS);
    QCOMPARE(dr_get_u16(packet.message), uint16_t(0x2500));

    // Ids as ranges: 3,4,5 join; 7 starts a new one; 8 joins it.
    QCOMPARE(dr_packet_begin_body(&packet, 0), AUD_SUCCESS);
    for (uint16_t id : {3, 4, 5, 7, 8})
        QCOMPARE(dr_packet_add_id(&packet, id), AUD_SUCCESS);
    QCOMPARE(packet.message[11], uint8_t(2));
    // Ten header bytes, two for the count and two ranges of four bytes each make 20. Byte 11
    // counts ranges, not ids.
    QCOMPARE(dr_packet_length(&packet), uint16_t(20));
    QCOMPARE(dr_get_u16(packet.message + 12), uint16_t(3));
    QCOMPARE(dr_get_u16(packet.message + 14), uint16_t(5));
    QCOMPARE(dr_get_u16(packet.message + 16), uint16_t(7));
    QCOMPARE(dr_get_u16(packet.message + 18), uint16_t(8));

    // A sub-record goes to its alignment.
    QCOMPARE(dr_packet_add_u8(&packet, 1), AUD_SUCCESS);
    uint16_t offset = 0;
    uint8_t *rec = nullptr;
    // The extra byte left the length at 21, and the record starts at 24. The alignment argument is
    // therefore not a number of bytes, as 2 would then have given 22.
    QCOMPARE(dr_packet_add_record(&packet, 8, 2, &offset, &rec), AUD_SUCCESS);
    QCOMPARE(offset, uint16_t(24));
    QCOMPARE(rec, packet.message + 24);
    QCOMPARE(dr_packet_length(&packet), uint16_t(32));

    // Exactly 1400 bytes fit; one more byte fails and changes nothing.
    std::vector<uint8_t> fill(1400 - 32, 0xAB);
    QCOMPARE(dr_packet_add_bytes(&packet, fill.data(), fill.size()), AUD_SUCCESS);
    QCOMPARE(dr_packet_length(&packet), uint16_t(1400));
    QCOMPARE(dr_packet_add_u8(&packet, 1), AUD_ERR_MSGSIZE);
    QCOMPARE(dr_packet_add_record(&packet, 2, 1, nullptr, nullptr), AUD_ERR_MSGSIZE);
    QCOMPARE(dr_packet_length(&packet), uint16_t(1400));

    // A smaller capacity bounds the message the same way.
    dr_packet small{};
    // The capacity is set before dr_packet_init, which must keep it. Fourteen bytes hold the
    // header, the count and one two-byte item.
    small.capacity = 14;
    dr_packet_init(&small, 0x2701, DR_OP_PROPERTIES);
    QCOMPARE(dr_packet_begin_body(&small, 0), AUD_SUCCESS);
    QCOMPARE(dr_packet_add_item(&small, "\x83\x01", 2), AUD_SUCCESS);
    QCOMPARE(dr_packet_add_item(&small, "\x82\x04", 2), AUD_ERR_MSGSIZE);
    // The refused item must leave the count untouched as well, or the request would announce an
    // item it does not contain.
    QCOMPARE(small.message[11], uint8_t(1));
    QCOMPARE(dr_packet_length(&small), uint16_t(14));
}

// "more" is a success that still maps to error 31, the same number as a real size error. Callers
// therefore have to ask dr_result_is_more or dr_result_is_ok before they use the error number.
void tst_ArcMessages::resultCodes_data()
{
    QTest::addColumn<uint>("result");
    QTest::addColumn<bool>("more");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("error");
    QTest::newRow("success") << 0x0001u << false << true << 0u;
    QTest::newRow("more") << 0x0112u << true << true << 31u;
    QTest::newRow("more with bit 15") << 0x8112u << true << true << 31u;
    QTest::newRow("version") << 0x0013u << false << false << 15u;
    QTest::newRow("msgsize") << 0x0021u << false << false << 31u;
    QTest::newRow("not supported") << 0x0031u << false << false << 9u;
    QTest::newRow("invalid state") << 0x00F2u << false << false << 5u;
    QTest::newRow("invalid data") << 0x0101u << false << false << 4u;
    QTest::newRow("no capabilities") << 0x0601u << false << false << 26u;
    QTest::newRow("other") << 0x0202u << false << false << 26u;
}

void tst_ArcMessages::resultCodes()
{
    QFETCH(uint, result);
    QFETCH(bool, more);
    QFETCH(bool, ok);
    QFETCH(uint, error);
    QCOMPARE(bool(dr_result_is_more(uint16_t(result))), more);
    QCOMPARE(bool(dr_result_is_ok(uint16_t(result))), ok);
    QCOMPARE(uint(dr_result_to_error(uint16_t(result))), error);
    QCOMPARE(QString(dr_error_message(320)), QString("capabilities changed"));
}

void tst_ArcMessages::channelBodies()
{
    const dr_limits limits = standardLimits();
    std::vector<uint8_t> bytes = txChannel(3, "Left");
    dr_message msg{};
    dr_header h{};
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    uint16_t count = 0, lower = 0;
    QCOMPARE(dr_message_items(&msg, DR_TXCHANNEL_ITEM_SIZE, &count, &lower), AUD_SUCCESS);
    // The header and count take 12 bytes and the item eight, so texts and records may start at 20.
    QCOMPARE(lower, uint16_t(20));
    dr_txchannel_body tx;
    QCOMPARE(dr_txchannel_body_decode(&msg, 0, lower, &limits, &tx), AUD_SUCCESS);
    QCOMPARE(tx.id, uint16_t(3));
    QCOMPARE(tx.flag_value, uint8_t(1));
    QCOMPARE(QString(tx.name), QString("Left"));
    QVERIFY(tx.encodings.present);
    QCOMPARE(tx.encodings.sample_rate, 48000u);
    QCOMPARE(dr_encodings_body_get(&tx.encodings, 0), uint16_t(24));

    bytes = rxChannel(2, 0x0138, "In 2", "output1", "stagebox");
    // msg points into the buffer, and bytes has just been replaced, so the new datagram must be
    // parsed before anything else is decoded.
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    QCOMPARE(dr_message_items(&msg, DR_RXCHANNEL_ITEM_SIZE, &count, &lower), AUD_SUCCESS);
    dr_rxchannel_body rx;
    QCOMPARE(dr_rxchannel_body_decode(&msg, 0, lower, &limits, &rx), AUD_SUCCESS);
    QVERIFY(rx.subscribed);
    QCOMPARE(QString(rx.sub_channel) + "@" + rx.sub_device, QString("output1@stagebox"));
    QCOMPARE(QString(rx.name), QString("In 2"));
    QVERIFY(rx.self_subscribe);
    QCOMPARE(rx.mode, uint8_t(3));
    QCOMPARE(rx.interface_mask, uint8_t(3));
    QCOMPARE(rx.value, uint16_t(DR_VALUE_NONE));  // bit 8 set but no value record
}

void tst_ArcMessages::flowBodies()
{
    const dr_limits limits = standardLimits();
    dr_message msg{};
    dr_header h{};
    uint16_t count = 0, lower = 0;

    for (uint16_t flags : {uint16_t(0x0000), uint16_t(0x0001)})
    {
        TxFlowSpec s;
        // Id 8, two addresses and four slots are the largest values the limits allow, so this also
        // shows that the limits are inclusive.
        s.id = 8;
        s.flags = flags;
        s.addresses = 2;
        s.slotCount = 4;
        std::vector<uint8_t> bytes = txFlow(s);
        QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
        QCOMPARE(dr_message_items(&msg, DR_FLOW_ITEM_SIZE, &count, &lower), AUD_SUCCESS);
        dr_txflow_body tx;
        QCOMPARE(dr_txflow_body_decode(&msg, 0, lower, &limits, &tx), AUD_SUCCESS);
        QCOMPARE(tx.id, uint16_t(8));
        QCOMPARE((tx.flags & 1) == 0, flags == 0);  // multicast
        QCOMPARE(tx.num_addresses, uint16_t(2));
        QVERIFY(tx.addresses[1].present);
        QCOMPARE(tx.addresses[1].ipv4, 0xEFFF0A01u);
        QCOMPARE(tx.addresses[1].port, uint16_t(4322));
        QCOMPARE(dr_txflow_body_slot(&tx, 0, &limits), uint16_t(1));
        QCOMPARE(dr_txflow_body_slot(&tx, 3, &limits), uint16_t(4));
        // A slot index past the last one reads as 0, the value for no channel, and not as an
        // error.
        QCOMPARE(dr_txflow_body_slot(&tx, 4, &limits), uint16_t(0));
        QCOMPARE(QString(tx.name), QString("mic-feed"));
    }

    // Slot channel bits beyond the device's receive channels are ignored.
    dr_limits few = limits;
    // The record is decoded with the full limits and only the query uses these, so the same mask
    // bit for channel 17 counts for 20 channels and not for 16.
    few.num_rxchannels = 16;
    std::vector<uint8_t> bytes = rxFlow({2, 2, 2, 4, 0});
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    QCOMPARE(dr_message_items(&msg, DR_FLOW_ITEM_SIZE, &count, &lower), AUD_SUCCESS);
    dr_rxflow_body rx;
    QCOMPARE(dr_rxflow_body_decode(&msg, 0, lower, &limits, &rx), AUD_SUCCESS);
    QCOMPARE(rx.id, uint16_t(2));
    QCOMPARE(rx.num_interfaces, uint16_t(2));
    QCOMPARE(rx.addresses[0].ipv4, 0xC0A80105u);
    QCOMPARE(rx.addresses[0].port, uint16_t(14336));
    QCOMPARE(rx.flag_bits, uint8_t(1));
    QCOMPARE(rx.default_pair[0], 0u);
    QCOMPARE(rx.kind, uint8_t(1));
    QVERIFY(dr_rxflow_body_slot_has(&rx, 0, 1, &limits));
    QVERIFY(!dr_rxflow_body_slot_has(&rx, 0, 2, &limits));
    QVERIFY(dr_rxflow_body_slot_has(&rx, 0, 3, &limits));
    QVERIFY(dr_rxflow_body_slot_has(&rx, 1, 17, &limits));
    QVERIFY(!dr_rxflow_body_slot_has(&rx, 1, 17, &few));
    // Channel ids start at 1, so 0 has no bit in the mask and must be answered with no.
    QVERIFY(!dr_rxflow_body_slot_has(&rx, 0, 0, &limits));
}

void tst_ArcMessages::capabilitiesAndProperties()
{
    std::vector<uint8_t> bytes = capabilities(0x2711, 2);
    dr_message msg{};
    dr_header h{};
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    dr_capabilities_body caps;
    QCOMPARE(dr_capabilities_body_decode(&msg, h.version, &caps), AUD_SUCCESS);
    QCOMPARE(caps.flags, uint16_t(0x0200));
    QCOMPARE(caps.limits.num_txchannels, uint16_t(4));
    QCOMPARE(caps.limits.num_rxchannels, uint16_t(20));
    QCOMPARE(caps.limits.max_rxflows, uint16_t(8));
    QCOMPARE(caps.limits.num_interfaces, uint16_t(2));
    QCOMPARE(caps.features, 0x20002u);

    // Below 0x2600 the later fields are not read: one interface, no maxima.
    bytes = capabilities(0x2500, 7, 22);
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    // caps still holds the earlier result, so one interface and zero flows also show that the
    // decoder replaces the fields the short reply does not carry.
    QCOMPARE(dr_capabilities_body_decode(&msg, h.version, &caps), AUD_SUCCESS);
    QCOMPARE(caps.limits.num_interfaces, uint16_t(1));
    QCOMPARE(caps.limits.max_txflows, uint16_t(0));

    bytes = properties();
    QCOMPARE(dr_message_parse(bytes.data(), bytes.size(), &msg, &h), AUD_SUCCESS);
    uint32_t latency = 0;
    uint16_t fpp = 0;
    QCOMPARE(dr_property_body_u32(&msg, 0x8301, &latency), AUD_SUCCESS);
    QCOMPARE(latency, 1000000u);
    QCOMPARE(dr_property_body_u16(&msg, 0x0310, &fpp), AUD_SUCCESS);
    QCOMPARE(fpp, uint16_t(16));
    QCOMPARE(dr_property_body_u32(&msg, 0x8204, &latency), AUD_ERR_NOTFOUND);  // odd offset
    QCOMPARE(dr_property_body_u32(&msg, 0x8302, &latency), AUD_ERR_NOTFOUND);  // not in the reply
}

// The tests need no application object. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(tst_ArcMessages)
#include "tst_ArcMessages.moc"
