// Conmon messages and their platform bodies: the query builders byte for
// byte, and every status reader bounded by the body's size.
#include "ConmonTestBytes.h"

#include "conmon_message.h"
#include "conmon_platform.h"

#include <QtTest>

// Makes Bytes known to Qt's meta-type system so that it can be the type of a test data column,
// added with addColumn and read back with QFETCH. The macro specialises a Qt template, so it has
// to stay outside the anonymous namespace below.
Q_DECLARE_METATYPE(Bytes)

namespace {

// A status body: version and type, then fields the caller adds.
Bytes Status(uint16_t version, uint16_t type, int size)
{
    // The size is that of the whole body, including the four bytes of version and type, so a
    // caller that wants fields up to offset 80 passes 80. Both head fields are big-endian 16-bit
    // values.
    Bytes b(size);
    b.Be16(0, version).Be16(2, type);
    return b;
}

// Builds a status with count entries of 28 bytes from offset 12 and an 8-byte trailer behind them.
// With two entries the body is 12 + 56 + 8 = 76 bytes, the entries start at 12 and 40, and the
// trailer starts at 68.
Bytes InterfaceStatus(uint16_t version, int count)
{
    Bytes b = Status(version, 0x11, 12 + 28 * count + 8);
    b.Be16(8, uint16_t(count));
    for (int n = 0; n < count; ++n) {
        const int e = 12 + 28 * n;
        // The entries differ on purpose: the 32-bit value at 0 is 0x100 plus the index, and only
        // entry 0 has its flag set. A reader that picks the wrong entry therefore returns a
        // visibly wrong value.
        b.Be32(e, 0x100u + uint32_t(n)).Be16(e + 4, uint16_t(n == 0 ? 1 : 0));
        // The six address bytes start at entry offset 6 and step by 16 from one entry to the next.
        // The last byte of entry 1 is 0x50 + 16 + 5 = 0x65, which interfaceStatus() checks.
        for (int i = 0; i < 6; ++i)
            b.U8(e + 6 + i, uint8_t(0x50 + 16 * n + i));
    }
    // The status flags sit 4 bytes into the trailer, so their position moves with the count: 72
    // for two entries. They are written for every version, which lets a test show that an older
    // version alone makes them read as 0.
    b.Be16(16 + 28 * count, 0x0001);
    return b;
}

// Builds either layout of the statistics status, chosen by version: fixed entries for 0x0200 and
// below, or tables of offsets above that. The 112 bytes are what the later layout needs, three
// entries of 24 bytes from offset 40.
Bytes IfstatsStatus(uint16_t version)
{
    // Two interfaces. From 0x0201 on: offsets at 10 and 12 lead to blocks at
    // 16 {2 entries at 40, 64} and 22 {1 entry at 88}.
    Bytes b = Status(version, 0x40, 112);
    b.Be16(8, 2);
    // In the old layout the entries follow the count directly, 24 bytes each from offset 12. Only
    // the value at entry offset 20 is set, at body offsets 32 and 56, and the body is cut to 60
    // bytes so that it ends exactly with the second entry.
    if (version <= 0x0200) {
        b.Be32(12 + 20, 0xAAAA0000).Be32(12 + 24 + 20, 0xBBBB0000);
        return b.Resize(12 + 48);
    }
    // Offsets are followed in two steps: the table at 10 gives each interface's block, and a block
    // holds its entry count followed by one 16-bit offset per entry. Interface 1 thus leads from
    // 12 to 22, and from 24 to the entry at 88.
    b.Be16(10, 16).Be16(12, 22);
    b.Be16(16, 2).Be16(18, 40).Be16(20, 64);
    b.Be16(22, 1).Be16(24, 88);
    for (int k = 0; k < 3; ++k) {
        const int e = 40 + 24 * k;
        // Each value is 0x10 times the entry number plus its own offset in the entry, so a result
        // tells which entry and which field was read. Entry 2 holds 0x20 + 20 = 0x34 at offset 20.
        b.Be32(e + 0, 0x10u * uint32_t(k) + 0).Be32(e + 4, 0x10u * uint32_t(k) + 4).Be32(e + 8, 0x10u * uint32_t(k) + 8);
        b.Be32(e + 12, 0x10u * uint32_t(k) + 12).Be32(e + 20, 0x10u * uint32_t(k) + 20);
    }
    return b;
}

// Places two text fields of 128 bytes each, at 52 and at 180, so the second one ends with the body
// at 308.
Bytes ManfStatus(uint16_t version, const char *first, const char *second)
{
    Bytes b = Status(version, 0xC0, 308);
    b.Text(52, first).Text(180, second);
    return b;
}

// Every reader over one body; AddressSanitizer reports any read past it.
void ReadEverything(const uint8_t *body, size_t size)
{
    // Larger than a 128-byte text field, so the length checks at the end test the field's own
    // limit and not the size of this buffer.
    char text[200];
    // Results of the plain readers are dropped, because a cut body has no single right value. What
    // counts is that each call stays within the given size.
    conmon_platform_message_get_type(body, size);
    conmon_platform_status_get_u16_8(body, size);
    conmon_platform_status_get_u32_12(body, size);
    conmon_platform_status_get_u32_16(body, size);
    // Runs past the two entries the test bodies hold, so indices beyond the count are tried as
    // well.
    for (uint16_t n = 0; n < 4; ++n) {
        if (const uint8_t *e = conmon_platform_interface_status_get_interface(body, size, n)) {
            // A returned entry must lie in the body with all of its 28 bytes, because the entry
            // readers that follow take only the pointer and have no size to check against.
            QVERIFY(e >= body && e + 28 <= body + size);
            conmon_platform_interface_get_mac(e);
            conmon_platform_interface_get_flags(e);
            conmon_platform_get_u32_0(e);
        }
    }
    conmon_platform_interface_status_get_flags(body, size);
    conmon_platform_clocking_status_get_mute(body, size);
    conmon_platform_clocking_status_get_u16_10(body, size);
    conmon_platform_srate_status_get_num_rates(body, size);
    conmon_platform_encoding_status_get_num_encodings(body, size);
    conmon_platform_ifstats_status_get_num_interfaces(body, size);
    // Three interfaces and three entries are one more of each than the test body holds, which also
    // covers the index just past the end.
    for (uint16_t i = 0; i < 3; ++i) {
        conmon_platform_ifstats_status_get_num_entries(body, size, i);
        for (uint16_t j = 0; j < 3; ++j) {
            if (const uint8_t *e = conmon_platform_ifstats_status_get_entry(body, size, i, j)) {
                // As with the interface entries, the whole 24 bytes are checked here, since the
                // field readers get no size.
                QVERIFY(e >= body && e + 24 <= body + size);
                conmon_platform_ifstats_get_u32_4(e);
                conmon_platform_ifstats_get_u32_20(e);
            }
        }
    }
    conmon_platform_versions_status_get_capabilities(body, size);
    // A field without a terminator must stop after its 128 bytes. If the first string ran on into
    // the second field, its length would exceed this limit.
    if (conmon_platform_manf_versions_status_get_first_string(body, size, text, sizeof text))
        QVERIFY(std::strlen(text) <= 128);
    if (conmon_platform_manf_versions_status_get_second_string(body, size, text, sizeof text))
        QVERIFY(std::strlen(text) <= 128);
}

} // namespace

// Qt Test runs the private slots as test functions in the order they are declared. The slot ending
// in _data is not a test itself; it supplies the rows for the function of the same name.
class tst_ConmonPlatform : public QObject
{
    Q_OBJECT

private slots:
    void queriesAreByteExact();
    void conmonMessageHead();
    void interfaceStatus();
    void clockingAndRates();
    void interfaceStatistics();
    void versionsAndManufacturer();
    void readersStayInsideTruncatedBodies_data();
    void readersStayInsideTruncatedBodies();
};

void tst_ConmonPlatform::queriesAreByteExact()
{
    uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
    // Takes the length from conmon_platform_query_size() and not from the expected text, so each
    // comparison checks the size the library derives from the query along with the bytes.
    auto hex = [&body] {
        const QByteArray bytes(reinterpret_cast<const char *>(body), int(conmon_platform_query_size(body)));
        return QString::fromLatin1(bytes.toHex(' '));
    };

    const struct
    {
        aud_error (*init)(uint8_t *, size_t);
        const char *expected;
    } rows[] = {
        {conmon_platform_init_interface_query, "07 1f 00 13 00 00 00 00 00 00 00 00 00 00 00 00"},
        {conmon_platform_init_srate_query, "07 1f 00 81 00 00 00 00 00 00 00 00 00 00 00 00"},
        {conmon_platform_init_encoding_query, "07 1f 00 83 00 00 00 00 00 00 00 00 00 00 00 00"},
        {conmon_platform_init_ifstats_query, "07 1f 00 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {conmon_platform_init_srate_pullup_query,
         "07 1f 00 85 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto &r : rows) {
        // The buffer is filled with a non-zero pattern before each query. A byte the builder
        // leaves unwritten would then show up as ee in the text.
        std::memset(body, 0xEE, sizeof body);
        QCOMPARE(r.init(body, sizeof body), 0u);
        QCOMPARE(hex(), QString(r.expected));
    }
    QCOMPARE(conmon_platform_init_clocking_query(body, sizeof body), 0u);
    QCOMPARE(int(conmon_platform_query_size(body)), 40);
    // The last argument ends up as a big-endian 32-bit value behind the type: 1000000 is
    // 0x000F4240, hence 00 0f 42 40.
    QCOMPARE(conmon_platform_init_query(body, sizeof body, 0xC1, 1000000), 0u);
    QCOMPARE(hex(), QStringLiteral("07 1f 00 c1 00 0f 42 40"));
    QCOMPARE(conmon_platform_init_query(body, sizeof body, 0x61, 1000000), 0u);
    QCOMPARE(hex(), QStringLiteral("07 1f 00 61 00 0f 42 40"));

    // The statistics query's options are the bytes 01 00 00 00 at 12 and 16.
    conmon_platform_init_ifstats_query(body, sizeof body);
    QCOMPARE(conmon_platform_ifstats_query_set_options(body, sizeof body, true), 0u);
    QCOMPARE(hex(), QStringLiteral("07 1f 00 41 00 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00"));
    conmon_platform_init_srate_query(body, sizeof body);
    // The options belong to the statistics query alone. A sample-rate query is refused with 3,
    // although the buffer itself is large enough.
    QCOMPARE(conmon_platform_ifstats_query_set_options(body, sizeof body, true), 3u);

    // An interface query that names its own size in bytes 8, 9 and 11.
    conmon_platform_init_interface_query(body, sizeof body);
    body[8] = 3;
    body[9] = 4;
    body[11] = 2;
    // With these bytes zero the same query counted as 16 bytes in the table above; now the size
    // comes from the bytes themselves.
    QCOMPARE(int(conmon_platform_query_size(body)), 14);

    // Too small a buffer is refused.
    QCOMPARE(conmon_platform_init_clocking_query(body, 39), 3u);
    QCOMPARE(conmon_platform_init_query(body, 7, 0x61, 0), 3u);
}

void tst_ConmonPlatform::conmonMessageHead()
{
    uint8_t m[1600];
    // One byte more than the largest body the library accepts, so the same array serves both the
    // limit and the first refused size.
    uint8_t body[1449];
    for (size_t i = 0; i < sizeof body; ++i)
        body[i] = uint8_t(i);
    // The pattern marks the bytes that conmon_message_init() must not touch; bytes 4 to 15 are
    // compared with it here and again after the short vendor id.
    std::memset(m, 0x5A, sizeof m);
    QCOMPARE(conmon_message_init(m, sizeof m, 0xFFFF, "Platform", body, 1448), 0u);
    // The length counts the head as well: 24 + 1448 = 1472.
    QCOMPARE(int(conmon_message_get_length(m)), 1472);
    QCOMPARE(int(conmon_message_get_body_size(m)), 1448);
    // The last body byte must have arrived too. The pattern wraps at 256, so index 1447 holds 1447
    // - 1280 = 167.
    QCOMPARE(int(m[24 + 1447]), int(uint8_t(1447)));
    QCOMPARE(int(m[4]), 0x5A);   // sequence, instance and source are left alone
    QVERIFY(conmon_message_vendor_is(m, "Platform"));
    // The id is compared in full, so a text that only matches the first seven characters is
    // rejected.
    QVERIFY(!conmon_message_vendor_is(m, "Platfor"));
    QCOMPARE(conmon_message_validate(m, 1472), 0u);
    // One byte fewer than the length field claims makes the message invalid.
    QCOMPARE(conmon_message_validate(m, 1471), 4u);
    // The 1600-byte buffer would hold the 1473 bytes, so this refusal comes from the body limit.
    // The next call has an acceptable body of 16 bytes, but a buffer one byte short of 24 + 16.
    QCOMPARE(conmon_message_init(m, sizeof m, 0xFFFF, "Platform", body, 1449), 3u);
    QCOMPARE(conmon_message_init(m, 24 + 15, 0xFFFF, "Platform", body, 16), 3u);

    // A short vendor id is NUL-padded, never read past its end.
    QCOMPARE(conmon_message_init(m, sizeof m, 0x0001, "abc", nullptr, 0), 0u);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(m), 24).toHex(' '),
             QByteArray("00 01 00 18 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 5a 61 62 63 00 00 00 00 00"));

    // Laid out in order: type ff ff, length 24, sequence 7, instance 0x0102, eight bytes of device
    // id, and the vendor id in ASCII. All the numbers are big-endian.
    Bytes src = Bytes::Hex("ff ff 00 18 00 07 01 02 0a 0b 0c 0d 0e 0f 10 11 50 6c 61 74 66 6f 72 6d");
    conmon_instance_id id;
    conmon_message_get_source(src.Data(), &id);
    QCOMPARE(int(id.instance), 0x0102);
    QCOMPARE(int(id.device_id[0]), 0x0A);
    QCOMPARE(int(id.device_id[7]), 0x11);
    QCOMPARE(int(conmon_message_get_seqnum(src.Data())), 7);

    const struct
    {
        uint16_t length;
        size_t available;
        // The rows cover both edges of the length field: 23 is less than the head, 25 exceeds the
        // 24 bytes at hand, and 1473 is over the maximum even with 1500 available. In the last row
        // the data itself is shorter than a head.
        aud_error result;
    } rows[] = {{24, 24, 0}, {23, 24, 4}, {0, 24, 4}, {25, 24, 4}, {1472, 1472, 0}, {1473, 1500, 4}, {24, 23, 4}};
    for (const auto &r : rows) {
        Bytes b(int(r.available));
        b.Be16(2, r.length);
        QCOMPARE(conmon_message_validate(b.Data(), r.available), r.result);
    }
}

void tst_ConmonPlatform::interfaceStatus()
{
    Bytes two = InterfaceStatus(0x0602, 2);
    const uint8_t *e0 = conmon_platform_interface_status_get_interface(two.Data(), size_t(two.Size()), 0);
    const uint8_t *e1 = conmon_platform_interface_status_get_interface(two.Data(), size_t(two.Size()), 1);
    QVERIFY(e0 && e1);
    // The index counts from 0, so 2 is the first one past a count of two and must give null.
    QVERIFY(!conmon_platform_interface_status_get_interface(two.Data(), size_t(two.Size()), 2));
    QCOMPARE(conmon_platform_get_u32_0(e1), 0x101u);
    QCOMPARE(int(conmon_platform_interface_get_flags(e0)), 1);
    QCOMPARE(int(conmon_platform_interface_get_mac(e1)[5]), 0x65);
    QCOMPARE(int(conmon_platform_interface_status_get_flags(two.Data(), size_t(two.Size()))), 1);

    // Before 0x0602 the status flags read 0.
    Bytes older = InterfaceStatus(0x0601, 2);
    QCOMPARE(int(conmon_platform_interface_status_get_flags(older.Data(), size_t(older.Size()))), 0);

    // A count larger than the body holds: the missing entries and the flags are absent.
    Bytes lying = InterfaceStatus(0x0602, 2).Be16(8, 5);
    QVERIFY(conmon_platform_interface_status_get_interface(lying.Data(), size_t(lying.Size()), 1));
    QVERIFY(!conmon_platform_interface_status_get_interface(lying.Data(), size_t(lying.Size()), 2));
    QCOMPARE(int(conmon_platform_interface_status_get_flags(lying.Data(), size_t(lying.Size()))), 0);
    // Entry 1 occupies bytes 40 to 67, and the cut leaves 67 bytes, one too few. A partly present
    // entry counts as missing.
    Bytes cut = InterfaceStatus(0x0602, 2).Resize(12 + 28 + 27);
    QVERIFY(!conmon_platform_interface_status_get_interface(cut.Data(), size_t(cut.Size()), 1));
}

void tst_ConmonPlatform::clockingAndRates()
{
    Bytes clock = Status(0x0704, 0x20, 80);
    // The mute flag is reached through an offset: the value 40 at 46 points to a block, and the
    // flag is 28 bytes into it, at 68.
    clock.Be16(8, 3).Be16(10, 2).Be16(46, 40).Be16(68, 0x0001);
    QCOMPARE(int(conmon_platform_status_get_u16_8(clock.Data(), size_t(clock.Size()))), 3);
    QCOMPARE(int(conmon_platform_clocking_status_get_u16_10(clock.Data(), size_t(clock.Size()))), 2);
    QCOMPARE(int(conmon_platform_clocking_status_get_mute(clock.Data(), size_t(clock.Size()))), 1);
    // The variants are made from copies, so clock keeps its values and each variant differs from
    // it in a single field.
    Bytes clock0703 = Bytes(clock).Be16(0, 0x0703);
    QCOMPARE(int(conmon_platform_clocking_status_get_mute(clock0703.Data(), size_t(clock0703.Size()))), 0);
    Bytes clockNoOffset = Bytes(clock).Be16(46, 0);
    QCOMPARE(int(conmon_platform_clocking_status_get_mute(clockNoOffset.Data(), size_t(clockNoOffset.Size()))), 0);
    // The sum 0xFFF0 + 28 is 65548. Held in 16 bits it would wrap to 12 and look like a position
    // inside the body, so the bounds check depends on wider arithmetic.
    Bytes clockFar = Bytes(clock).Be16(46, 0xFFF0);   // offset + 28 lies outside the body
    QCOMPARE(int(conmon_platform_clocking_status_get_mute(clockFar.Data(), size_t(clockFar.Size()))), 0);

    Bytes srate = Status(0x0501, 0x80, 24);
    srate.Be32(12, 48000).Be32(16, 96000).Be16(20, 4);
    QCOMPARE(conmon_platform_status_get_u32_12(srate.Data(), size_t(srate.Size())), 48000u);
    QCOMPARE(conmon_platform_status_get_u32_16(srate.Data(), size_t(srate.Size())), 96000u);
    QCOMPARE(int(conmon_platform_srate_status_get_num_rates(srate.Data(), size_t(srate.Size()))), 4);
    // Only the version changes; the 4 at offset 20 is still there, yet versions before 0x0501
    // report a single rate.
    Bytes srateOld = Bytes(srate).Be16(0, 0x0500);
    QCOMPARE(int(conmon_platform_srate_status_get_num_rates(srateOld.Data(), size_t(srateOld.Size()))), 1);
    // At 21 bytes the body ends in the middle of a 16-bit field at 20, and the count comes back as
    // 0.
    Bytes enc = Status(0x0501, 0x82, 21).Be32(12, 24);
    QCOMPARE(int(conmon_platform_encoding_status_get_num_encodings(enc.Data(), size_t(enc.Size()))), 0);
    // A 32-bit value at 16 needs 20 bytes and the type needs 4. Each call passes one byte less and
    // must get 0.
    QCOMPARE(conmon_platform_status_get_u32_16(enc.Data(), 19), 0u);
    QCOMPARE(conmon_platform_message_get_type(enc.Data(), 3), uint16_t(0));
}

void tst_ConmonPlatform::interfaceStatistics()
{
    // Up to 0x0200: exactly one entry per interface.
    Bytes old = IfstatsStatus(0x0200);
    QCOMPARE(int(conmon_platform_ifstats_status_get_num_interfaces(old.Data(), size_t(old.Size()))), 2);
    QCOMPARE(int(conmon_platform_ifstats_status_get_num_entries(old.Data(), size_t(old.Size()), 1)), 1);
    const uint8_t *o1 = conmon_platform_ifstats_status_get_entry(old.Data(), size_t(old.Size()), 1, 0);
    QVERIFY(o1);
    // Entry 1 of the old layout starts at 36, so its value at 20 is the one stored at 56.
    QCOMPARE(conmon_platform_ifstats_get_u32_20(o1), 0xBBBB0000u);
    // The old layout has one entry per interface, so entry index 1 is absent even for a valid
    // interface. The next check uses a valid entry index with an interface past the count.
    QVERIFY(!conmon_platform_ifstats_status_get_entry(old.Data(), size_t(old.Size()), 0, 1));
    QVERIFY(!conmon_platform_ifstats_status_get_entry(old.Data(), size_t(old.Size()), 2, 0));

    Bytes later = IfstatsStatus(0x0300);
    QCOMPARE(int(conmon_platform_ifstats_status_get_num_entries(later.Data(), size_t(later.Size()), 0)), 2);
    QCOMPARE(int(conmon_platform_ifstats_status_get_num_entries(later.Data(), size_t(later.Size()), 1)), 1);
    const uint8_t *e01 = conmon_platform_ifstats_status_get_entry(later.Data(), size_t(later.Size()), 0, 1);
    const uint8_t *e10 = conmon_platform_ifstats_status_get_entry(later.Data(), size_t(later.Size()), 1, 0);
    QVERIFY(e01 && e10);
    // Entry 1 of interface 0 is the second block of values (0x10 and up), and entry 0 of interface
    // 1 is the third (0x20 and up).
    QCOMPARE(conmon_platform_get_u32_0(e01), 0x10u);
    QCOMPARE(conmon_platform_ifstats_get_u32_4(e01), 0x14u);
    QCOMPARE(conmon_platform_ifstats_get_u32_8(e10), 0x28u);
    QCOMPARE(conmon_platform_ifstats_get_u32_12(e10), 0x2Cu);
    QCOMPARE(conmon_platform_ifstats_get_u32_20(e10), 0x34u);
    QVERIFY(!conmon_platform_ifstats_status_get_entry(later.Data(), size_t(later.Size()), 1, 1));

    // Offsets that lead outside the body: no block, no entry.
    Bytes farBlock = IfstatsStatus(0x0300).Be16(12, 200);
    QCOMPARE(int(conmon_platform_ifstats_status_get_num_entries(farBlock.Data(), size_t(farBlock.Size()), 1)), 0);
    QVERIFY(!conmon_platform_ifstats_status_get_entry(farBlock.Data(), size_t(farBlock.Size()), 1, 0));
    Bytes farEntry = IfstatsStatus(0x0300).Be16(24, 100);   // 100 + 24 > 112
    QVERIFY(!conmon_platform_ifstats_status_get_entry(farEntry.Data(), size_t(farEntry.Size()), 1, 0));
    // The count claims 65535 entries, but the offset for entry 60 would be read at 24 + 2 * 60 =
    // 144, beyond the 112 bytes. The offset's own position must be checked, not just the entry it
    // leads to.
    Bytes manyEntries = IfstatsStatus(0x0300).Be16(22, 0xFFFF);
    QVERIFY(!conmon_platform_ifstats_status_get_entry(manyEntries.Data(), size_t(manyEntries.Size()), 1, 60));
}

void tst_ConmonPlatform::versionsAndManufacturer()
{
    Bytes versions = Status(0x0200, 0x60, 32).Be32(28, 0x2218);
    QCOMPARE(conmon_platform_versions_status_get_capabilities(versions.Data(), size_t(versions.Size())), 0x2218u);
    // The capabilities remain at offset 28; the version just below 0x0200 is what makes them read
    // as 0.
    Bytes versionsOld = Bytes(versions).Be16(0, 0x01FF);
    QCOMPARE(conmon_platform_versions_status_get_capabilities(versionsOld.Data(), size_t(versionsOld.Size())), 0u);

    char text[128];
    Bytes manf = ManfStatus(0x0701, "Kalvex", "Model X");
    QCOMPARE(QString(conmon_platform_manf_versions_status_get_first_string(manf.Data(), size_t(manf.Size()), text,
                                                                           sizeof text)),
             QStringLiteral("Kalvex"));
    QCOMPARE(QString(conmon_platform_manf_versions_status_get_second_string(manf.Data(), size_t(manf.Size()), text,
                                                                            sizeof text)),
             QStringLiteral("Model X"));
    Bytes manf0700 = ManfStatus(0x0700, "Kalvex", "Model X");
    QVERIFY(!conmon_platform_manf_versions_status_get_first_string(manf0700.Data(), size_t(manf0700.Size()), text,
                                                                   sizeof text));
    // The buffer still held "Model X" from the call before. A reader that finds no string also
    // clears the buffer, so stale text is not mistaken for a result.
    QCOMPARE(QString(text), QString());
    // An empty field is reported the same way as a missing one, with null.
    Bytes emptyFirst = ManfStatus(0x0701, "", "Model X");
    QVERIFY(!conmon_platform_manf_versions_status_get_first_string(emptyFirst.Data(), size_t(emptyFirst.Size()),
                                                                   text, sizeof text));

    // A string running to the body's end is cut there and terminated; one
    // longer than the caller's buffer is cut to it; a body that ends before
    // the second string has none.
    Bytes running = ManfStatus(0x0701, "Kalvex", "").Resize(60).Fill(52, 8, 'K');
    QCOMPARE(QString(conmon_platform_manf_versions_status_get_first_string(running.Data(), size_t(running.Size()),
                                                                           text, sizeof text)),
             QStringLiteral("KKKKKKKK"));
    QVERIFY(!conmon_platform_manf_versions_status_get_second_string(running.Data(), size_t(running.Size()), text,
                                                                    sizeof text));
    // Four bytes leave room for three characters and the terminator.
    char small[4];
    QCOMPARE(QString(conmon_platform_manf_versions_status_get_first_string(manf.Data(), size_t(manf.Size()), small,
                                                                           sizeof small)),
             QStringLiteral("Kal"));
    // Fills the whole first field and leaves no terminator in it. The caller's 128 bytes then hold
    // 127 characters and the closing NUL.
    Bytes fieldFull = ManfStatus(0x0701, "", "").Fill(52, 128, 'F');
    QCOMPARE(int(std::strlen(conmon_platform_manf_versions_status_get_first_string(
                 fieldFull.Data(), size_t(fieldFull.Size()), text, sizeof text))),
             127);
}

void tst_ConmonPlatform::readersStayInsideTruncatedBodies_data()
{
    // The column name has to match the variable name used with QFETCH in the test function.
    QTest::addColumn<Bytes>("body");
    QTest::newRow("interface") << InterfaceStatus(0x0602, 2);
    QTest::newRow("clocking") << Status(0x0704, 0x20, 80).Be16(46, 40);
    QTest::newRow("ifstats old") << IfstatsStatus(0x0200);
    QTest::newRow("ifstats") << IfstatsStatus(0x0300);
    QTest::newRow("manf") << ManfStatus(0x0701, "Kalvex", "Model X");
    // Fills both text fields from 52 to 307, so a string can end only at its field's limit or at
    // the end of the cut body.
    QTest::newRow("manf unterminated") << ManfStatus(0x0701, "", "").Fill(52, 256, 'M');
}

void tst_ConmonPlatform::readersStayInsideTruncatedBodies()
{
    QFETCH(Bytes, body);
    // Every prefix is tried, from an empty body to the complete one. Counts and offsets near the
    // front survive most cuts and then promise more than the body still holds.
    for (int n = 0; n <= body.Size(); ++n) {
        ExactCopy cut(body.Data(), size_t(n));
        ReadEverything(cut.Data(), cut.Size());
    }
}

QTEST_APPLESS_MAIN(tst_ConmonPlatform)
#include "tst_ConmonPlatform.moc"
