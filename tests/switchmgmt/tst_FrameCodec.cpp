/*
 * Checks how CFrameCodec turns a ManagementMessage into BER bytes and back. The encode tests fill
 * a message through Base or GetRequest, run it through Encode and compare the result at fixed byte
 * offsets. The decode tests build replies from the small helpers, which nest: Int, Oct, Mac and
 * Seq wrap their content with Tlv, Tlv writes its length with Len, and Msg puts the common header
 * before the PDU. The codec is created anew for each call, so the only state carried from one
 * decode to the next is the message that a test chooses to reuse.
 */
#include "CFrameCodec.h"

#include <QtTest>
#include <cstring>

namespace {

// The first byte 0x02 marks both addresses as locally administered, so they cannot match a
// manufacturer's address. Requests go from kPc to kSw, and Msg puts them the other way round
// because it builds what the switch sends.
const unsigned char kPc[6] = {0x02, 0, 0, 0, 0, 0x01};
const unsigned char kSw[6] = {0x02, 0, 0, 0, 0, 0x02};

QByteArray Hex(const char *text)
{
    // Spaces in the text only group the bytes for reading. The text must be written without
    // embedded NULs, since it is taken as a C string.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Reply bytes as a switch would send them, built here by hand so that the
// decoder is checked against plain BER rather than against our encoder.
// Lengths take the shortest form, INTEGERs the minimal two's complement.
QByteArray Len(int n)
{
    QByteArray out;
    // Three forms by size: 22 gives 16, 200 gives 81 C8, and 300 gives 82 01 2C. Two length bytes
    // are the longest form written here, so the content must stay below 65536 bytes.
    if (n < 0x80) {
        out.append(char(n));
    } else if (n < 0x100) {
        out.append(char(0x81)).append(char(n));
    } else {
        out.append(char(0x82)).append(char(n >> 8)).append(char(n & 0xFF));
    }
    return out;
}

QByteArray Tlv(unsigned char tag, const QByteArray &content)
{
    // The tag is one byte, so only tag numbers up to 30 can be built as regular BER. Wrong tags
    // are passed on purpose by the reject tests.
    return QByteArray(1, char(tag)) + Len(content.size()) + content;
}

QByteArray Int(qint64 v)
{
    // All eight bytes are laid down high byte first and then trimmed from the front. For 255 that
    // leaves 00 FF: the last 00 must stay, because FF alone would read as -1. For -1 it leaves a
    // single FF, and the size check keeps one byte for 0.
    QByteArray content;
    for (int i = 7; i >= 0; --i)
        content.append(char((quint64(v) >> (8 * i)) & 0xFF));
    // Drop redundant leading bytes while the sign stays the same.
    while (content.size() > 1
           && ((content[0] == char(0x00) && !(content[1] & 0x80))
               || (content[0] == char(0xFF) && (content[1] & 0x80))))
        content.remove(0, 1);
    return Tlv(0x02, content);
}

QByteArray Oct(const QByteArray &bytes) { return Tlv(0x04, bytes); }
QByteArray Mac(const unsigned char *m) { return Oct(QByteArray(reinterpret_cast<const char *>(m), 6)); }
QByteArray Seq(const QByteArray &content) { return Tlv(0x30, content); }

QByteArray Msg(int version, int sequence, unsigned char pduTag, const QByteArray &pdu)
{
    // The order is fixed: version, sequence number, source, destination, then the PDU. The PDU tag
    // is 0x60 plus the message type, that is, application class and constructed, with the type in
    // the low five bits.
    return Seq(Int(version) + Int(sequence) + Mac(kSw) + Mac(kPc) + Tlv(pduTag, pdu));
}

int Decode(const QByteArray &bytes, ManagementMessage &m)
{
    // Returns the codec's own result, 0 for an accepted message and -1 for a refused one. The
    // bytes are passed with their exact size, so a length that runs past the end can be detected.
    return CFrameCodec().DecodeMessage(&m, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       int(bytes.size()));
}

ManagementMessage Base(int type)
{
    // Starting from a zeroed message matters: fields a test does not set, such as the index kind
    // or the block length, are then 0. Version 0 and sequence 5 each encode to three bytes, which
    // the fixed offsets in the encode tests rely on.
    ManagementMessage m{};
    m.version = 0;
    m.sequence = 5;
    std::memcpy(m.source, kPc, 6);
    std::memcpy(m.destination, kSw, 6);
    m.type = type;
    return m;
}

ManagementMessage GetRequest(uint16_t id)
{
    // With a NULL value and index kind 0 this is the shortest parameter request, exactly 46 bytes
    // encoded. The value element starts at byte 40 and the index SEQUENCE at byte 42.
    ManagementMessage m = Base(PduParamRequest);
    m.body.paramRequest.operation = OperationGet;
    m.body.paramRequest.parameterId = id;
    m.body.paramRequest.valueKind = ValueNull;
    return m;
}

// Encodes into a 1600-byte buffer, as the transport does; empty on failure.
QByteArray Encode(const ManagementMessage &m, int *result = nullptr, int capacity = 1600)
{
    // The capacity told to the codec must not exceed this buffer, so a caller of this helper may
    // pass 1600 at most.
    unsigned char buf[1600];
    // A value the codec would not produce, so that a failed encode which leaves the length
    // untouched is told apart from one that sets it to 0.
    int len = -5;
    const int rc = CFrameCodec().EncodeMessage(buf, &len, m, capacity);
    if (result)
        *result = rc;
    if (rc != 0) {
        if (len != 0)
            qWarning("failed encode reported length %d", len);
        return QByteArray();
    }
    return QByteArray(reinterpret_cast<const char *>(buf), len);
}

} // namespace

// Lets a whole message be a test data column, as encodeRejects_data needs. The macro has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(ManagementMessage)

class tst_FrameCodec : public QObject
{
    Q_OBJECT

private slots:
    void encodeGetSystemName();
    void encodeEmptyPdus();
    // Qt Test pairs these by name: the slot ending in _data runs first and builds the rows, then
    // the slot without the suffix runs once per row. Renaming one of a pair means renaming the
    // other.
    void encodeInteger_data();
    void encodeInteger();
    void encodeIndexKinds_data();
    void encodeIndexKinds();
    void encodeLongForms();
    void encodeRejects_data();
    void encodeRejects();
    void searchRequestRoundTrip();

    void decodeSearchReply();
    void decodeSearchReplyPortLimits();
    void decodeFirmwareReplies();
    void decodeStatusRange_data();
    void decodeStatusRange();
    void decodeParamResponse();
    void decodeIntegerForms_data();
    void decodeIntegerForms();
    void decodeTraps_data();
    void decodeTraps();
    void decodeNotifications();
    void decodeLengthForms();
    void decodeRejects_data();
    void decodeRejects();
    void decodeRejectsEveryTruncation();
};

void tst_FrameCodec::encodeGetSystemName()
{
    // The encoder writes SEQUENCE and PDU lengths as 82 and two bytes even when they are small.
    // The PDU holds 3 + 3 + 4 + 2 + 4 = 16 bytes (00 10), and the message holds 22 + 4 + 16 = 42
    // (00 2A), which with its own four-byte header makes 46 without padding.
    const QByteArray bytes = Encode(GetRequest(0x0106));
    QCOMPARE(bytes.toHex(' '),
             Hex("30 82 00 2A 02 01 00 02 01 05 04 06 02 00 00 00 00 01 04 06 02 00 00 00 00 02"
                 " 68 82 00 10 02 01 00 02 01 02 04 02 01 06 05 00 30 82 00 00").toHex(' '));
    QCOMPARE(bytes.size(), 46);
}

void tst_FrameCodec::encodeEmptyPdus()
{
    // The length 00 1A is 26: 22 bytes of header fields and the four bytes of the empty PDU. The
    // message is therefore 30 bytes, and the 16 zeros that bring it to the 46-byte minimum of an
    // Ethernet payload are not counted in any length.
    const QByteArray head = Hex("30 82 00 1A 02 01 00 02 01 05 04 06 02 00 00 00 00 01 04 06 02 00 00 00 00 02");
    QByteArray start = Encode(Base(PduFirmwareStart));
    QCOMPARE(start.toHex(' '), (head + Hex("62 82 00 00") + QByteArray(16, '\0')).toHex(' '));
    QByteArray abort = Encode(Base(PduAbort));
    QCOMPARE(abort.toHex(' '), (head + Hex("66 82 00 00") + QByteArray(16, '\0')).toHex(' '));

    // Padding is written, not left to whatever the buffer held before.
    unsigned char buf[64];
    // The fill makes both mistakes visible: padding that was skipped would show EE between bytes
    // 30 and 45, and a write beyond the stated capacity of 46 would change byte 46.
    std::memset(buf, 0xEE, sizeof buf);
    int len = 0;
    QCOMPARE(CFrameCodec().EncodeMessage(buf, &len, Base(PduFirmwareStart), 46), 0);
    QCOMPARE(len, 46);
    for (int i = 30; i < 46; ++i)
        QCOMPARE(int(buf[i]), 0);
    QCOMPARE(int(buf[46]), 0xEE);
}

void tst_FrameCodec::encodeInteger_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("0") << qint64(0) << Hex("02 01 00");
    QTest::newRow("127") << qint64(127) << Hex("02 01 7F");
    QTest::newRow("128") << qint64(128) << Hex("02 02 00 80");
    QTest::newRow("255") << qint64(255) << Hex("02 02 00 FF");
    QTest::newRow("256") << qint64(256) << Hex("02 02 01 00");
    QTest::newRow("0x7FFFFFFF") << qint64(0x7FFFFFFF) << Hex("02 04 7F FF FF FF");
    QTest::newRow("max64") << qint64(INT64_MAX) << Hex("02 08 7F FF FF FF FF FF FF FF");
    // Negative values are written as their 64-bit pattern behind a 00 byte, nine bytes whatever
    // their size. Strict BER would read that as a large positive number, so it differs from what
    // Int builds. The decoder gets the value back because it keeps the last eight bytes.
    QTest::newRow("-1") << qint64(-1) << Hex("02 09 00 FF FF FF FF FF FF FF FF");
    QTest::newRow("-128") << qint64(-128) << Hex("02 09 00 FF FF FF FF FF FF FF 80");
    QTest::newRow("min64") << qint64(INT64_MIN) << Hex("02 09 00 80 00 00 00 00 00 00 00");
}

// A set with an INTEGER value: the value element starts at byte 40.
void tst_FrameCodec::encodeInteger()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, expected);

    ManagementMessage m = GetRequest(0x0107);
    m.body.paramRequest.operation = OperationSet;
    m.body.paramRequest.valueKind = ValueInteger;
    m.body.paramRequest.value.integer = value;
    const QByteArray bytes = Encode(m);
    QCOMPARE(bytes.mid(40, expected.size()).toHex(' '), expected.toHex(' '));
    QCOMPARE(bytes.mid(40 + expected.size(), 4).toHex(' '), Hex("30 82 00 00").toHex(' '));
    // Both constructed lengths cover exactly what follows them.
    const int pduLen = (uchar(bytes[28]) << 8) | uchar(bytes[29]);
    // The 10 bytes are the elements before the value, and the 4 are the empty index SEQUENCE after
    // it. For the value 0 the PDU is 10 + 3 + 4 = 17 bytes and the message length 26 + 17 = 43.
    QCOMPARE(pduLen, 10 + expected.size() + 4);
    const int msgLen = (uchar(bytes[2]) << 8) | uchar(bytes[3]);
    QCOMPARE(msgLen, 26 + pduLen);
}

void tst_FrameCodec::encodeIndexKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("sequence");

    // Both index numbers are always filled in, 7 and -2, and the kind decides how many are sent.
    // One number gives a content of 3 bytes; two give 3 + 11 = 14 (0E), since -2 takes the
    // nine-byte form. The rows cover each kind from 0 to 12.
    const char *one = "30 82 00 03 02 01 07";
    const char *two = "30 82 00 0E 02 01 07 02 09 00 FF FF FF FF FF FF FF FE";
    QTest::newRow("0") << 0 << Hex("30 82 00 00");
    for (int k : {1, 3, 4, 9, 11, 12})
        QTest::newRow(qPrintable(QString::number(k))) << k << Hex(one);
    QTest::newRow("2 mac") << 2 << Hex("30 82 00 08 04 06 02 00 00 00 00 03");
    for (int k : {5, 6, 7, 8, 10})
        QTest::newRow(qPrintable(QString::number(k))) << k << Hex(two);
}

void tst_FrameCodec::encodeIndexKinds()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, sequence);

    ManagementMessage m = GetRequest(0x0201);
    m.body.paramRequest.indexKind = kind;
    if (kind == 2) {
        const unsigned char mac[6] = {0x02, 0, 0, 0, 0, 0x03};
        std::memcpy(m.body.paramRequest.index.mac, mac, 6);
    } else {
        m.body.paramRequest.index.integers[0] = 7;
        m.body.paramRequest.index.integers[1] = -2;
    }
    const QByteArray bytes = Encode(m);
    QCOMPARE(bytes.mid(42, sequence.size()).toHex(' '), sequence.toHex(' '));
    // Kind 0 gives 42 + 4 = 46 bytes. The longer index forms end with the SEQUENCE itself, for
    // example 42 + 7 = 49 for one number, so nothing may follow them.
    QVERIFY(bytes.size() == 46 || bytes.size() == 42 + sequence.size());
}

void tst_FrameCodec::encodeLongForms()
{
    // OCTET STRING value of 65 bytes: still the one-byte length.
    ManagementMessage set = GetRequest(0x0106);
    // The longest value a parameter may carry. 65 is 0x41, below 0x80, so the length still takes
    // one byte and the message is 40 + 2 + 65 + 4 = 111 bytes.
    set.body.paramRequest.operation = OperationSet;
    set.body.paramRequest.valueKind = ValueOctetString;
    set.body.paramRequest.octetLength = ParamValueSize;
    std::memset(set.body.paramRequest.value.octets, 'a', ParamValueSize);
    QByteArray bytes = Encode(set);
    QCOMPARE(bytes.mid(40, 2).toHex(' '), Hex("04 41").toHex(' '));
    QCOMPARE(bytes.mid(42, 65), QByteArray(65, 'a'));
    QCOMPARE(bytes.size(), 40 + 2 + 65 + 4);

    // Firmware blocks of 200 and 512 bytes: 0x81 and 0x82 string lengths.
    for (int n : {0, 200, 512}) {
        // The block number 300 takes four bytes (02 02 01 2C), so the data string starts at 26 + 4
        // + 4 = 34. For 200 bytes its header is 04 81 C8, the PDU length 4 + 3 + 200 = 207 and the
        // message length 30 + 3 + 200 = 233.
        ManagementMessage fw = Base(PduFirmwareBlock);
        fw.body.firmwareBlock.blockNumber = 300;
        fw.body.firmwareBlock.length = n;
        for (int i = 0; i < FirmwareBlockSize; ++i)
            fw.body.firmwareBlock.data[i] = uchar(i);
        bytes = Encode(fw);
        const QByteArray head = n == 0 ? Hex("04 00") : n < 256 ? Hex("04 81 C8") : Hex("04 82 02 00");
        QCOMPARE(bytes.mid(26, 8).toHex(' '), (Hex("64 82") + QByteArray(1, char((4 + head.size() + n) >> 8))
                                               + QByteArray(1, char((4 + head.size() + n) & 0xFF))
                                               + Hex("02 02 01 2C")).toHex(' '));
        QCOMPARE(bytes.mid(34, head.size()).toHex(' '), head.toHex(' '));
        QCOMPARE(bytes.mid(34 + head.size(), n),
                 QByteArray(reinterpret_cast<const char *>(fw.body.firmwareBlock.data), n));
        // Only the empty block falls under the minimum: 34 + 2 = 36 bytes, padded to 46. The
        // message length checked below stays 32 for it, as padding is not counted.
        QCOMPARE(bytes.size(), qMax(46, 34 + int(head.size()) + n));
        const int msgLen = (uchar(bytes[2]) << 8) | uchar(bytes[3]);
        QCOMPARE(msgLen, 30 + int(head.size()) + n);
    }
}

void tst_FrameCodec::encodeRejects_data()
{
    QTest::addColumn<ManagementMessage>("message");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("expected");

    // Two results are told apart. 2 stands for arguments refused as such: a capacity below 46, or
    // a kind, length or count out of range. -1 stands for a type that is not encoded, or a message
    // that does not fit a capacity of at least 46.
    QTest::newRow("capacity 45") << GetRequest(0x0106) << 45 << 2;
    QTest::newRow("capacity 0") << GetRequest(0x0106) << 0 << 2;
    QTest::newRow("capacity negative") << GetRequest(0x0106) << -1 << 2;
    for (int t : {1, 3, 5, 7, 9, 20, 31, -1})
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(t))) << Base(t) << 1600 << -1;

    // Each row stores its own copy, so one message can be changed from row to row. It is built
    // afresh before the next field is tried, which leaves one wrong field per row and makes clear
    // what caused the refusal.
    ManagementMessage m = GetRequest(0x0106);
    for (int k : {-1, 3}) {
        m.body.paramRequest.valueKind = k;
        QTest::newRow(qPrintable(QStringLiteral("value kind %1").arg(k))) << m << 1600 << 2;
    }
    m = GetRequest(0x0106);
    for (int k : {-1, 13}) {
        m.body.paramRequest.indexKind = k;
        QTest::newRow(qPrintable(QStringLiteral("index kind %1").arg(k))) << m << 1600 << 2;
    }
    m = GetRequest(0x0106);
    m.body.paramRequest.valueKind = ValueOctetString;
    // 65 is the last length accepted, as encodeLongForms shows, so 66 is the first one too long.
    for (int n : {-1, 66, 1000}) {
        m.body.paramRequest.octetLength = n;
        QTest::newRow(qPrintable(QStringLiteral("octet length %1").arg(n))) << m << 1600 << 2;
    }
    m = Base(PduFirmwareBlock);
    for (int n : {-1, 513}) {
        m.body.firmwareBlock.length = n;
        QTest::newRow(qPrintable(QStringLiteral("block length %1").arg(n))) << m << 1600 << 2;
    }
    m = Base(PduSearchRequest);
    for (int n : {-1, 33}) {
        m.body.searchRequest.count = n;
        QTest::newRow(qPrintable(QStringLiteral("search count %1").arg(n))) << m << 1600 << 2;
    }

    // Out of room: a full block needs 547 bytes, a full list 302.
    m = Base(PduFirmwareBlock);
    m.body.firmwareBlock.length = FirmwareBlockSize;
    QTest::newRow("block in 546 bytes") << m << 546 << -1;
    QTest::newRow("block in 100 bytes") << m << 100 << -1;
    m = Base(PduSearchRequest);
    m.body.searchRequest.count = SearchRequestListSize;
    QTest::newRow("search list in 300 bytes") << m << 300 << -1;
    // This message needs 111 bytes, so a capacity of 110 is one short. The value itself is valid,
    // which is why the result is -1 and not 2.
    m = GetRequest(0x0106);
    m.body.paramRequest.valueKind = ValueOctetString;
    m.body.paramRequest.octetLength = ParamValueSize;
    QTest::newRow("octet value in 110 bytes") << m << 110 << -1;
}

void tst_FrameCodec::encodeRejects()
{
    QFETCH(ManagementMessage, message);
    QFETCH(int, capacity);
    QFETCH(int, expected);

    unsigned char buf[1600];
    // Starts at a value other than 0, so the check below proves that the codec wrote the length on
    // failure.
    int len = 99;
    QCOMPARE(CFrameCodec().EncodeMessage(buf, &len, message, capacity), expected);
    QCOMPARE(len, 0);
    // A null buffer or null length pointer gives 2 even in the rows whose type would give -1, so
    // the pointers have to be checked before the type. With a null length pointer only the result
    // can be examined.
    if (capacity == 1600 || capacity == 45) {
        QCOMPARE(CFrameCodec().EncodeMessage(nullptr, &len, message, capacity), 2);
        QCOMPARE(len, 0);
        QCOMPARE(CFrameCodec().EncodeMessage(buf, nullptr, message, capacity), 2);
    }
}

void tst_FrameCodec::searchRequestRoundTrip()
{
    ManagementMessage m = Base(PduSearchRequest);
    // A negative sequence number takes the nine-byte form on the way out and must come back as the
    // same 32-bit value.
    m.sequence = -7;
    m.body.searchRequest.value = 30;
    std::memcpy(m.body.searchRequest.mac, kPc, 6);
    // No entry byte among the first 42 entries is 0, and all entries are filled whatever the
    // count. Entries past the count must still come back as zeros, which shows that the encoder
    // sends only the counted ones.
    for (int i = 0; i < SearchRequestListSize; ++i)
        for (int j = 0; j < 6; ++j)
            m.body.searchRequest.list[i][j] = uchar(i * 6 + j + 1);

    for (int count : {0, 3, SearchRequestListSize}) {
        m.body.searchRequest.count = count;
        const QByteArray bytes = Encode(m);
        QVERIFY(!bytes.isEmpty());
        ManagementMessage back{};
        QCOMPARE(Decode(bytes, back), 0);
        QCOMPARE(back.type, int(PduSearchRequest));
        QCOMPARE(back.sequence, -7);
        QCOMPARE(back.body.searchRequest.value, 30);
        QCOMPARE(back.body.searchRequest.count, count);
        QVERIFY(std::memcmp(back.source, kPc, 6) == 0);
        QVERIFY(std::memcmp(back.destination, kSw, 6) == 0);
        QVERIFY(std::memcmp(back.body.searchRequest.mac, kPc, 6) == 0);
        for (int i = 0; i < SearchRequestListSize; ++i) {
            const bool used = i < count;
            for (int j = 0; j < 6; ++j)
                QCOMPARE(int(back.body.searchRequest.list[i][j]), used ? i * 6 + j + 1 : 0);
        }
    }
    // The empty search the program sends: INTEGER 30, the MAC, an empty list.
    m.body.searchRequest.count = 0;
    // The offset 26 below holds only for a three-byte sequence number. With -7, which takes 11
    // bytes, the PDU would start at byte 34.
    m.sequence = 5;
    // The PDU is 4 + 3 + 8 + 4 = 19 bytes, so the message ends at byte 45 and one zero byte pads
    // it to 46. That is the 00 added at the end.
    QCOMPARE(Encode(m).mid(26, 20).toHex(' '),
             Hex("60 82 00 0F 02 01 1E 04 06 02 00 00 00 00 01 30 82 00 00").toHex(' ') + " 00");
}

static QByteArray PortList(int n)
{
    // Entry i is six bytes of the value i + 1, so each entry is distinct and none is zero. A zero
    // in a decoded port then means that the slot was not filled.
    QByteArray list;
    for (int i = 0; i < n; ++i)
        list += Oct(QByteArray(6, char(i + 1)));
    return Seq(list);
}

void tst_FrameCodec::decodeSearchReply()
{
    // The status comes first, then the address, a number, two names and the port list. The -3
    // checks that this number is read as signed.
    const QByteArray pdu = Int(0) + Mac(kSw) + Int(-3) + Oct("KMT420-8G") + Oct("stage-left") + PortList(3);
    ManagementMessage m{};
    QCOMPARE(Decode(Msg(0, 17, 0x61, pdu), m), 0);
    QCOMPARE(m.type, int(PduSearchReply));
    QCOMPARE(m.version, 0);
    QCOMPARE(m.sequence, 17);
    QVERIFY(std::memcmp(m.source, kSw, 6) == 0);
    QVERIFY(std::memcmp(m.destination, kPc, 6) == 0);
    const SearchReplyBody &r = m.body.searchReply;
    QCOMPARE(r.status, 0);
    QVERIFY(std::memcmp(r.mac, kSw, 6) == 0);
    QCOMPARE(r.aux, -3);
    QCOMPARE(QByteArray(r.modelName), QByteArray("KMT420-8G"));
    QCOMPARE(QByteArray(r.systemName), QByteArray("stage-left"));
    QCOMPARE(r.portCount, 3);
    for (int p = 0; p < SearchReplyPortCount; ++p)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r.ports[p]), 6), QByteArray(6, char(p < 3 ? p + 1 : 0)));

    // Names longer than 64 characters keep 64 and their NUL.
    const QByteArray longName(70, 'n');
    QCOMPARE(Decode(Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct(longName) + Oct(longName) + PortList(0)), m), 0);
    QCOMPARE(QByteArray(m.body.searchReply.modelName), QByteArray(64, 'n'));
    QCOMPARE(QByteArray(m.body.searchReply.systemName), QByteArray(64, 'n'));
}

void tst_FrameCodec::decodeSearchReplyPortLimits()
{
    // A reply may list more ports than are kept: 30 entries are accepted, but the count reported
    // is 28 and the last two are dropped. A caller can thus use the count as a loop limit over the
    // stored ports.
    for (int n : {0, 1, 28, 30}) {
        ManagementMessage m{};
        QCOMPARE(Decode(Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct("m") + Oct("s") + PortList(n)), m), 0);
        const int expected = qMin(n, 28);
        QCOMPARE(m.body.searchReply.portCount, expected);
        for (int p = 0; p < SearchReplyPortCount; ++p)
            QCOMPARE(int(m.body.searchReply.ports[p][5]), p < expected ? p + 1 : 0);
    }
}

void tst_FrameCodec::decodeFirmwareReplies()
{
    ManagementMessage m{};
    QCOMPARE(Decode(Msg(0, 9, 0x63, Int(0)), m), 0);
    QCOMPARE(m.type, int(PduFirmwareStartReply));
    QCOMPARE(m.body.status.status, 0);
    QCOMPARE(Decode(Msg(0, 10, 0x65, Int(8)), m), 0);
    QCOMPARE(m.type, int(PduFirmwareBlockReply));
    QCOMPARE(m.body.status.status, 8);
    QCOMPARE(m.sequence, 10);
}

void tst_FrameCodec::decodeStatusRange_data()
{
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<int>("status");
    for (int s = 0; s <= 8; ++s)
        QTest::newRow(qPrintable(QString::number(s))) << qint64(s) << s;
    // Anything outside 0 to 8 becomes 100. The check has to be made on the full 64 bits: the low
    // half of 0x100000001 is 1 and that of INT64_MIN is 0, so cutting to 32 bits first would turn
    // them into valid codes, the second into success.
    for (qint64 s : {qint64(9), qint64(255), qint64(-1), qint64(0x100000001LL), qint64(INT64_MIN)})
        QTest::newRow(qPrintable(QString::number(s))) << s << 100;
}

void tst_FrameCodec::decodeStatusRange()
{
    QFETCH(qint64, sent);
    QFETCH(int, status);
    ManagementMessage m{};
    // The same rule is checked for three reply shapes, because the status stands first in each: a
    // firmware block reply, a parameter response and a search reply.
    QCOMPARE(Decode(Msg(0, 1, 0x65, Int(sent)), m), 0);
    QCOMPARE(m.body.status.status, status);
    QCOMPARE(Decode(Msg(0, 1, 0x69, Int(sent) + Int(0) + Tlv(0x05, {})), m), 0);
    QCOMPARE(m.body.paramResponse.status, status);
    QCOMPARE(Decode(Msg(0, 1, 0x61, Int(sent) + Mac(kSw) + Int(0) + Oct("") + Oct("") + PortList(0)), m), 0);
    QCOMPARE(m.body.searchReply.status, status);
}

void tst_FrameCodec::decodeParamResponse()
{
    ManagementMessage m{};
    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(0) + Int(1) + Int(-123456789012LL)), m), 0);
    QCOMPARE(m.type, int(PduParamResponse));
    // A reference into m, so after each later decode it shows the new result. This also makes the
    // test notice data left over from the message before.
    const ParamResponse &p = m.body.paramResponse;
    QCOMPARE(p.status, 0);
    QCOMPARE(p.more, 1);
    QCOMPARE(p.valueKind, int(ValueInteger));
    QCOMPARE(p.value.integer, -123456789012LL);

    QByteArray seventy;
    for (int i = 0; i < 70; ++i)
        seventy.append(char(i + 1));
    // A string longer than the field is cut and not refused: 70 bytes arrive, 65 are kept, and the
    // length reported is the kept one.
    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(0) + Int(0) + Oct(seventy)), m), 0);
    QCOMPARE(p.valueKind, int(ValueOctetString));
    QCOMPARE(p.octetLength, 65);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.value.octets), 65), seventy.left(65));

    // A nonzero status does not stop the value from being decoded. The 62 zero bytes after "abc"
    // matter, because the decode before this one filled all 65 bytes of the same message.
    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(6) + Int(0) + Oct("abc")), m), 0);
    QCOMPARE(p.status, 6);
    QCOMPARE(p.octetLength, 3);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.value.octets), 65), QByteArray("abc") + QByteArray(62, '\0'));

    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(0) + Int(0) + Tlv(0x05, {})), m), 0);
    QCOMPARE(p.valueKind, int(ValueNull));
    QCOMPARE(p.octetLength, 0);
}

void tst_FrameCodec::decodeIntegerForms_data()
{
    QTest::addColumn<QByteArray>("element");
    QTest::addColumn<qint64>("value");

    QTest::newRow("empty is 0") << Hex("02 00") << qint64(0);
    QTest::newRow("FF is -1") << Hex("02 01 FF") << qint64(-1);
    QTest::newRow("00 FF is 255") << Hex("02 02 00 FF") << qint64(255);
    QTest::newRow("80 00 is -32768") << Hex("02 02 80 00") << qint64(-32768);
    // The sign comes from the last eight bytes when there are more than eight: 00 is dropped and
    // FF ... FE reads as -2. In the next row 12 34 is dropped and 01 00 remains, which is 256.
    // Shorter forms are extended from their first byte, so FF is -1 and 00 FF is 255.
    QTest::newRow("nine bytes, ours") << Hex("02 09 00 FF FF FF FF FF FF FF FE") << qint64(-2);
    QTest::newRow("ten bytes keep last 8") << Hex("02 0A 12 34 00 00 00 00 00 00 01 00") << qint64(256);
    QTest::newRow("0x81 length") << Hex("02 81 01 05") << qint64(5);
    QTest::newRow("0x80 length is empty") << Hex("02 80") << qint64(0);
}

// The value INTEGER of a parameter response keeps all 64 bits; 32-bit fields
// (the sequence number here) keep the low 32.
void tst_FrameCodec::decodeIntegerForms()
{
    QFETCH(QByteArray, element);
    QFETCH(qint64, value);
    ManagementMessage m{};
    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(0) + Int(0) + element), m), 0);
    QCOMPARE(m.body.paramResponse.value.integer, value);
    // Here the element is followed by the two addresses, so the decoder must also step over
    // exactly its bytes. A wrong step, for example after the empty form 02 80, would miss the tag
    // of the source address.
    QCOMPARE(Decode(Seq(Int(0) + element + Mac(kSw) + Mac(kPc) + Tlv(0x65, Int(0))), m), 0);
    QCOMPARE(m.sequence, qint32(quint32(quint64(value))));
}

void tst_FrameCodec::decodeTraps_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");

    // Types 20 to 23 belong to version 0 and types 24 to 26 to version 1. A trap carries two, one
    // or no integers depending on its type, and those it does not carry are reported as 0.
    QTest::newRow("20") << 0 << 20 << (Int(3) + Int(-1)) << 3 << -1;
    QTest::newRow("21") << 0 << 21 << Int(12) << 12 << 0;
    QTest::newRow("22") << 0 << 22 << QByteArray() << 0 << 0;
    QTest::newRow("23") << 0 << 23 << Int(28) << 28 << 0;
    QTest::newRow("24") << 1 << 24 << (Int(1) + Int(1000)) << 1 << 1000;
    QTest::newRow("25") << 1 << 25 << (Int(2000000000) + Int(-2000000000)) << 2000000000 << -2000000000;
    QTest::newRow("26") << 1 << 26 << Int(7) << 7 << 0;
}

void tst_FrameCodec::decodeTraps()
{
    QFETCH(int, version);
    QFETCH(int, type);
    QFETCH(QByteArray, content);
    QFETCH(int, a);
    QFETCH(int, b);
    ManagementMessage m{};
    QCOMPARE(Decode(Msg(version, 0, uchar(0x60 + type), content), m), 0);
    QCOMPARE(m.version, version);
    QCOMPARE(m.type, type);
    QCOMPARE(m.body.trap.a, a);
    QCOMPARE(m.body.trap.b, b);
    // The same type under the other family's version is not a trap.
    QCOMPARE(Decode(Msg(version == 0 ? 1 : 0, 0, uchar(0x60 + type), content), m), -1);
}

void tst_FrameCodec::decodeNotifications()
{
    ManagementMessage m{};
    // The version decides what tag 0x60 means: a search request in version 0, a notification in
    // version 4. The two code bytes are read high byte first, so 02 01 is 0x0201. That code brings
    // two integers and leaves i3 at 0, while 0x0501 brings three.
    QCOMPARE(Decode(Msg(4, 2, 0x60, Oct(Hex("02 01")) + Seq(Int(5) + Int(-9))), m), 0);
    QCOMPARE(m.version, 4);
    QCOMPARE(m.type, int(PduNotification));
    QCOMPARE(int(m.body.notification.code), 0x0201);
    QCOMPARE(m.body.notification.i1, 5);
    QCOMPARE(m.body.notification.i2, -9);
    QCOMPARE(m.body.notification.i3, 0);

    QCOMPARE(Decode(Msg(4, 2, 0x60, Oct(Hex("05 01")) + Seq(Int(1) + Int(2) + Int(3))), m), 0);
    QCOMPARE(int(m.body.notification.code), 0x0501);
    QCOMPARE(m.body.notification.i1, 1);
    QCOMPARE(m.body.notification.i2, 2);
    QCOMPARE(m.body.notification.i3, 3);
}

// Every length form up to four length bytes is read; the lengths of the
// outer SEQUENCE and the PDU are not compared with the input.
void tst_FrameCodec::decodeLengthForms()
{
    ManagementMessage m{};
    // These are the 22 bytes (0x16) of version, sequence and addresses. Every outer length tried
    // below is accepted, even 0, 5 and 0xFFFF, because the decoder walks the inner elements and
    // checks each against the end of the input.
    const QByteArray inner = Hex("02 01 00 02 01 05 04 06 02 00 00 00 00 02 04 06 02 00 00 00 00 01");
    for (const char *outer : {"30 80", "30 16", "30 81 16", "30 82 00 16", "30 82 FF FF", "30 05", "30 83 00 00 16",
                              "30 84 00 00 00 16"}) {
        const QByteArray bytes = Hex(outer) + inner + Hex("65 82 00 03 02 01 04");
        QCOMPARE(Decode(bytes, m), 0);
        QCOMPARE(m.body.status.status, 4);
    }
    for (const char *pdu : {"65 81 03 02 81 01 04", "65 83 00 00 03 02 01 04", "65 84 00 00 00 03 02 01 04",
                            "65 03 02 83 00 00 01 04", "65 03 02 84 00 00 00 01 04"}) {
        QCOMPARE(Decode(Hex("30 16") + inner + Hex(pdu), m), 0);
        QCOMPARE(m.body.status.status, 4);
    }
    // Padding after the message is ignored.
    QCOMPARE(Decode(Hex("30 16") + inner + Hex("65 03 02 01 04") + QByteArray(19, '\0'), m), 0);
    // 0x80 is the long form with no length bytes, length 0: an empty OCTET
    // STRING, not the start of a 128-byte one.
    QCOMPARE(Decode(Msg(0, 5, 0x69, Int(0) + Int(0) + Hex("04 80")), m), 0);
    QCOMPARE(m.body.paramResponse.valueKind, int(ValueOctetString));
    QCOMPARE(m.body.paramResponse.octetLength, 0);
}

void tst_FrameCodec::decodeRejects_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A valid message that the first rows damage in a single byte, so the refusal can only come
    // from that byte. 0x31 is the tag of a SET, and 0x10 is SEQUENCE without the constructed bit.
    const QByteArray ok = Msg(0, 1, 0x65, Int(0));
    QTest::newRow("first byte 0x31") << (QByteArray(1, char(0x31)) + ok.mid(1));
    QTest::newRow("first byte 0x10") << (QByteArray(1, char(0x10)) + ok.mid(1));
    QTest::newRow("PDU universal class") << Msg(0, 1, 0x25, Int(0));
    QTest::newRow("PDU context class") << Msg(0, 1, 0xA5, Int(0));
    QTest::newRow("PDU private class") << Msg(0, 1, 0xE5, Int(0));
    QTest::newRow("PDU primitive") << Msg(0, 1, 0x45, Int(0));
    // Two integers are enough content for any trap, so these rows fail on the pairing of version
    // and type. The even types 2 to 8 include requests that are encoded but not accepted back.
    for (int t : {2, 4, 6, 7, 8, 10, 19, 24, 27, 31})
        QTest::newRow(qPrintable(QStringLiteral("v0 type %1").arg(t))) << Msg(0, 1, uchar(0x60 + t), Int(0) + Int(0));
    for (int t : {0, 1, 9, 20, 23, 27})
        QTest::newRow(qPrintable(QStringLiteral("v1 type %1").arg(t))) << Msg(1, 1, uchar(0x60 + t), Int(0) + Int(0));
    QTest::newRow("v4 type 1") << Msg(4, 1, 0x61, Oct(Hex("02 01")) + Seq(Int(1) + Int(2)));
    // 256 has a low byte of 0, so a version read from one byte only would pass for version 0.
    for (int v : {2, 3, 5, -1, 256})
        QTest::newRow(qPrintable(QStringLiteral("version %1").arg(v))) << Msg(v, 1, 0x65, Int(0));
    QTest::newRow("version not INTEGER") << Seq(Oct("\x00") + Int(1) + Mac(kSw) + Mac(kPc) + Tlv(0x65, Int(0)));
    QTest::newRow("sequence as 0x0A") << Seq(Int(0) + Tlv(0x0A, "\x01") + Mac(kSw) + Mac(kPc) + Tlv(0x65, Int(0)));
    QTest::newRow("source not OCTET STRING") << Seq(Int(0) + Int(1) + Tlv(0x24, QByteArray(6, 'x')) + Mac(kPc) + Tlv(0x65, Int(0)));
    QTest::newRow("integer length past end") << Hex("30 08 02 05 00 00");
    QTest::newRow("integer length 0x83 past end") << Hex("30 09 02 83 00 01 00 00");
    // The string claims 0x640 = 1600 bytes and one is there. The header fields are closed in their
    // own SEQUENCE and the string follows it, which works because the outer length is not compared
    // with the input.
    QTest::newRow("octet length 0x84 past end") << Seq(Int(0) + Int(1)) + Hex("04 84 00 00 06 40 00");
    // 0x80000001 would be negative in a signed 32-bit int and so pass a plain check for being too
    // long. It has to be refused before it is used as an int.
    QTest::newRow("length 0x84 beyond an int") << Seq(Int(0) + Int(1)) + Hex("04 84 80 00 00 01 00");
    // The value is a harmless 0x16. It is refused because five length bytes are one more than the
    // decoder reads.
    QTest::newRow("length 0x85") << Hex("30 85 00 00 00 00 16") + ok.mid(2);
    QTest::newRow("octet length past end") << Seq(Int(0) + Int(1)) + Hex("04 82 01 00 02 00");
    QTest::newRow("status not INTEGER") << Msg(0, 1, 0x65, Oct("\x00"));
    QTest::newRow("status missing") << Msg(0, 1, 0x65, {});
    QTest::newRow("response value constructed") << Msg(0, 1, 0x69, Int(0) + Int(0) + Seq(Int(1)));
    QTest::newRow("response value 0x24") << Msg(0, 1, 0x69, Int(0) + Int(0) + Tlv(0x24, "ab"));
    QTest::newRow("response value OID") << Msg(0, 1, 0x69, Int(0) + Int(0) + Tlv(0x06, "\x2b"));
    QTest::newRow("response value missing") << Msg(0, 1, 0x69, Int(0) + Int(0));
    QTest::newRow("response NULL length 1") << Msg(0, 1, 0x69, Int(0) + Int(0) + Hex("05 01 00"));
    QTest::newRow("response NULL long length") << Msg(0, 1, 0x69, Int(0) + Int(0) + Hex("05 81 01 00"));
    QTest::newRow("reply port list tag 0x31")
        << Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct("m") + Oct("s") + Tlv(0x31, Oct(QByteArray(6, 'p'))));
    // The list claims 16 bytes and 8 follow. Unlike the lengths of the outer SEQUENCE and the PDU,
    // the length of an inner list must fit the input.
    QTest::newRow("reply port list length past end")
        << Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct("m") + Oct("s") + Hex("30 10") + Oct(QByteArray(6, 'p')));
    QTest::newRow("reply port entry not OCTET STRING")
        << Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct("m") + Oct("s") + Seq(Int(1)));
    QTest::newRow("reply model name INTEGER")
        << Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Int(5) + Oct("s") + PortList(0));
    QTest::newRow("trap 20 one integer") << Msg(0, 1, 0x74, Int(3));
    QTest::newRow("notification code 0x0301") << Msg(4, 1, 0x60, Oct(Hex("03 01")) + Seq(Int(1) + Int(2)));
    QTest::newRow("notification code 0x0000") << Msg(4, 1, 0x60, Oct(Hex("00 00")) + Seq(Int(1) + Int(2)));
    QTest::newRow("notification 0x0501 two integers") << Msg(4, 1, 0x60, Oct(Hex("05 01")) + Seq(Int(1) + Int(2)));
    QTest::newRow("notification no SEQUENCE") << Msg(4, 1, 0x60, Oct(Hex("02 01")) + Int(1) + Int(2));
    QTest::newRow("notification SEQUENCE past end") << Msg(4, 1, 0x60, Oct(Hex("02 01")) + Hex("30 20") + Int(1) + Int(2));
    QTest::newRow("search request list tag 0x04")
        << Msg(0, 1, 0x60, Int(30) + Mac(kPc) + Oct(QByteArray(6, 'p')));
    QTest::newRow("one byte") << Hex("30");
    QTest::newRow("empty") << QByteArray();
}

void tst_FrameCodec::decodeRejects()
{
    QFETCH(QByteArray, bytes);
    ManagementMessage m{};
    // A type that no message has, so the 0 below shows that the decoder clears it even when it
    // refuses the input at once, as with no bytes at all.
    m.type = 77;
    QCOMPARE(Decode(bytes, m), -1);
    QCOMPARE(m.type, 0); // never set on failure
}

// Every strict prefix of each reply shape is refused; no prefix is read past.
void tst_FrameCodec::decodeRejectsEveryTruncation()
{
    // A new shape has to end in an element the decoder reads. Bytes after the message are ignored,
    // so a shape with spare bytes at its end would still be accepted when cut by one, and the test
    // would fail.
    const QList<QByteArray> shapes = {
        Msg(0, 1, 0x61, Int(0) + Mac(kSw) + Int(0) + Oct("KMT420-8G") + Oct("name") + PortList(4)),
        Msg(0, 1, 0x60, Int(30) + Mac(kPc) + PortList(2)),
        Msg(0, 1, 0x63, Int(0)),
        Msg(0, 1, 0x69, Int(0) + Int(1) + Oct("value")),
        Msg(0, 1, 0x69, Int(0) + Int(0) + Int(-5)),
        Msg(0, 1, 0x69, Int(0) + Int(0) + Tlv(0x05, {})),
        Msg(0, 1, 0x74, Int(1) + Int(2)),
        Msg(0, 1, 0x76, {}),
        Msg(1, 1, 0x7A, Int(9)),
        Msg(4, 1, 0x60, Oct(Hex("05 01")) + Seq(Int(1) + Int(2) + Int(3))),
    };
    for (const QByteArray &whole : shapes) {
        ManagementMessage m{};
        // The whole message must be accepted first. Otherwise its prefixes might be refused for
        // some other reason and the loop would prove nothing.
        QVERIFY2(Decode(whole, m) == 0, whole.toHex(' ').constData());
        for (int n = 0; n < whole.size(); ++n) {
            // A copy of exactly n bytes on the heap, so ASan sees any over-read.
            std::unique_ptr<unsigned char[]> copy(new unsigned char[size_t(qMax(n, 1))]);
            std::memcpy(copy.get(), whole.constData(), size_t(n));
            if (CFrameCodec().DecodeMessage(&m, copy.get(), n) != -1)
                QFAIL(qPrintable(QStringLiteral("prefix of %1 bytes of %2 accepted").arg(n).arg(QString(whole.toHex(' ')))));
        }
    }
}

// No application object is created, since the codec tests need no event loop. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_APPLESS_MAIN(tst_FrameCodec)
#include "tst_FrameCodec.moc"
