/*
 * Encodes a fixed set of sample messages with CFrameCodec, lets tshark decode them, and compares
 * the two readings as lists of text lines. Samples() supplies the records, the encoder turns them
 * into payloads, and PcapFile() wraps those for tshark. ParsePdml() flattens tshark's XML, while
 * Expected() builds an element tree straight from the record and Flatten() renders it in the same
 * form. The two forms must agree to the character, so a changed label or number format in
 * Flatten() needs the same change in ParsePdml(). Packet i is always compared with sample i, so
 * order must be kept throughout.
 */
#include "CFrameCodec.h"
#include "TestSkip.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>
#include <cstring>

// A second opinion on our encoding: tshark's generic BER dissector reads the
// encoded messages from a capture file, and the elements it finds (tags,
// nesting, constructed lengths, INTEGER values, OCTET STRING bytes) must be
// the ones the message records hold.

namespace {

// One BER element as expected from a message record.
struct Element
{
    // Selects the field that counts: integer for INTEGER, octets for OCTETSTRING, neither for
    // NULL, children for anything else. For a constructed element the string is also printed, so
    // it must equal the label tshark shows.
    QString kind; // INTEGER, OCTETSTRING, NULL, SEQUENCE, [APPLICATION n]
    qint64 integer = 0;
    QByteArray octets;
    QList<Element> children;
};

Element Int(qint64 v) { Element e; e.kind = "INTEGER"; e.integer = v; return e; }
Element Oct(const unsigned char *p, int n)
{
    Element e;
    e.kind = "OCTETSTRING";
    e.octets = QByteArray(reinterpret_cast<const char *>(p), n);
    return e;
}
Element Null() { Element e; e.kind = "NULL"; return e; }
Element Constructed(const QString &kind, const QList<Element> &children)
{
    Element e;
    e.kind = kind;
    e.children = children;
    return e;
}

// Length octets of a BER length: one below 128, otherwise a count octet plus the length itself.
// 100 gives 1, 200 gives 2 and 512 gives 3. The answer stays 3 from 256 on, which holds up to
// 65535.
int LengthBytes(int n) { return n < 0x80 ? 1 : n < 0x100 ? 2 : 3; }

// Content size on the wire: constructed elements carry a three-byte length.
int ContentSize(const Element &e);
int ElementSize(const Element &e)
{
    const int content = ContentSize(e);
    // One tag byte, the length bytes, then the content. The kind is tested as well as the
    // children, because an empty SEQUENCE has no children either and still gets the three-byte
    // length: it takes 1 + 3 + 0 = 4 bytes, while a NULL takes 1 + 1 + 0 = 2.
    return 1 + (e.children.isEmpty() && (e.kind == "INTEGER" || e.kind == "OCTETSTRING" || e.kind == "NULL")
                    ? LengthBytes(content) : 3) + content;
}
int ContentSize(const Element &e)
{
    if (e.kind == "INTEGER") {
        const quint64 u = quint64(e.integer);
        // Drops leading zero bytes but keeps at least one, so the value 0 still has one content
        // byte.
        int n = 8;
        while (n > 1 && ((u >> (8 * (n - 1))) & 0xFF) == 0)
            --n;
        // A set top bit costs one more byte: 28 takes 1 byte, 128 (0x80) takes 2. A negative value
        // has no leading zero bytes to drop, so -1 counts as 8 + 1 = 9 bytes here, not as the
        // single byte of the shortest BER form.
        return n + (((u >> (8 * (n - 1))) & 0x80) ? 1 : 0);
    }
    if (e.kind == "OCTETSTRING")
        return e.octets.size();
    if (e.kind == "NULL")
        return 0;
    int sum = 0;
    for (const Element &c : e.children)
        sum += ElementSize(c);
    return sum;
}

void Flatten(const Element &e, QStringList &out)
{
    if (e.kind == "INTEGER")
        out << QStringLiteral("INTEGER %1").arg(e.integer);
    else if (e.kind == "OCTETSTRING")
        out << QStringLiteral("OCTETSTRING %1").arg(QString(e.octets.toHex()));
    else if (e.kind == "NULL")
        out << QStringLiteral("NULL");
    else {
        // Printing the content size brings the constructed length octets into the comparison, not
        // just the nesting.
        out << QStringLiteral("%1 size %2 {").arg(e.kind).arg(ContentSize(e));
        for (const Element &c : e.children)
            Flatten(c, out);
        out << QStringLiteral("}");
    }
}

QList<Element> IndexElements(const ParamRequest &r)
{
    // Kind 0 has no index, kind 2 a six-byte address, the listed kinds a pair of integers, and the
    // remaining ones a single integer.
    switch (r.indexKind) {
    case 0: return {};
    case 2: return {Oct(r.index.mac, 6)};
    case 5: case 6: case 7: case 8: case 10: return {Int(r.index.integers[0]), Int(r.index.integers[1])};
    default: return {Int(r.index.integers[0])};
    }
}

Element Expected(const ManagementMessage &m)
{
    QList<Element> body;
    const ManagementBody &b = m.body;
    switch (m.type) {
    case PduSearchRequest: {
        QList<Element> list;
        for (int i = 0; i < b.searchRequest.count; ++i)
            list << Oct(b.searchRequest.list[i], 6);
        body << Int(b.searchRequest.value) << Oct(b.searchRequest.mac, 6) << Constructed("SEQUENCE", list);
        break;
    }
    case PduFirmwareBlock:
        body << Int(b.firmwareBlock.blockNumber) << Oct(b.firmwareBlock.data, b.firmwareBlock.length);
        break;
    case PduParamRequest: {
        const ParamRequest &r = b.paramRequest;
        // High byte first, whatever the byte order of the machine: 0x0106 becomes the octets 01
        // 06.
        const unsigned char id[2] = {uchar(r.parameterId >> 8), uchar(r.parameterId)};
        body << Int(r.part) << Int(r.operation) << Oct(id, 2);
        if (r.valueKind == ValueInteger)
            body << Int(r.value.integer);
        else if (r.valueKind == ValueOctetString)
            body << Oct(r.value.octets, r.octetLength);
        else
            body << Null();
        // Expected even for index kind 0, as an empty SEQUENCE and not as a missing element.
        body << Constructed("SEQUENCE", IndexElements(r));
        break;
    }
    // Types without a case, such as PduFirmwareStart and PduAbort, keep an empty body, so their
    // [APPLICATION n] element has size 0.
    default:
        break;
    }
    return Constructed("SEQUENCE", {Int(m.version), Int(m.sequence), Oct(m.source, 6), Oct(m.destination, 6),
                                    Constructed(QStringLiteral("[APPLICATION %1]").arg(m.type), body)});
}

ManagementMessage Base(int type, int sequence)
{
    ManagementMessage m{};
    m.sequence = sequence;
    const unsigned char pc[6] = {0x02, 0, 0, 0, 0, 0x01};
    const unsigned char sw[6] = {0x00, 0xA0, 0xDE, 0x12, 0x34, 0x56};
    std::memcpy(m.source, pc, 6);
    std::memcpy(m.destination, sw, 6);
    m.type = type;
    return m;
}

ManagementMessage Param(int sequence, int operation, uint16_t id, int valueKind, int indexKind)
{
    ManagementMessage m = Base(PduParamRequest, sequence);
    m.body.paramRequest.operation = operation;
    m.body.paramRequest.parameterId = id;
    m.body.paramRequest.valueKind = valueKind;
    m.body.paramRequest.indexKind = indexKind;
    return m;
}

// Picks values at the edges of the encoding: negative and extreme integers, empty and full lists,
// short and long octet strings. The variable m is reused, but appending copies it, so later
// changes don't reach samples already in the list.
QList<ManagementMessage> Samples()
{
    QList<ManagementMessage> out;
    out << Param(5, OperationGet, 0x0106, ValueNull, 0);

    ManagementMessage m = Param(6, OperationSet, 0x0107, ValueInteger, 1);
    m.body.paramRequest.value.integer = -1;
    m.body.paramRequest.index.integers[0] = 28;
    out << m;

    m = Param(-7, OperationSet, 0x0106, ValueOctetString, 0);
    m.body.paramRequest.octetLength = ParamValueSize;
    for (int i = 0; i < ParamValueSize; ++i)
        m.body.paramRequest.value.octets[i] = uchar('A' + i % 26);
    out << m;

    m = Param(0x7FFFFFFF, OperationGet, 0x0303, ValueInteger, 2);
    m.body.paramRequest.value.integer = INT64_MIN;
    const unsigned char mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(m.body.paramRequest.index.mac, mac, 6);
    out << m;

    m = Param(INT32_MIN, OperationGet, 0x1014, ValueInteger, 10);
    m.body.paramRequest.part = -3;
    // Wider than 32 bits, so a value cut to an int would show up; it takes five content bytes. The
    // indexes below sit just past the one-byte range on both sides: 128 counts as two bytes and
    // -129 as nine.
    m.body.paramRequest.value.integer = 0x123456789ALL;
    m.body.paramRequest.index.integers[0] = 128;
    m.body.paramRequest.index.integers[1] = -129;
    out << m;

    m = Param(9, OperationExec, 0x010B, ValueNull, 12);
    m.body.paramRequest.index.integers[0] = 255;
    out << m;

    m = Base(PduSearchRequest, 10);
    m.body.searchRequest.value = 30;
    std::memcpy(m.body.searchRequest.mac, m.source, 6);
    out << m; // empty list, as the network search sends it
    for (int i = 0; i < SearchRequestListSize; ++i)
        for (int j = 0; j < 6; ++j)
            m.body.searchRequest.list[i][j] = uchar(i + j);
    m.body.searchRequest.count = 3;
    out << m;
    m.body.searchRequest.count = SearchRequestListSize;
    out << m;

    // Lengths 100, 200 and 512 need one, two and three length bytes, and 0 gives an octet string
    // without content. The sequence number changes size as well: 111 fits one byte, while 211
    // (0xD3) has its top bit set and takes two.
    for (int length : {0, 100, 200, 512}) {
        m = Base(PduFirmwareBlock, 11 + length);
        m.body.firmwareBlock.blockNumber = length * 7;
        m.body.firmwareBlock.length = length;
        // Fills the whole buffer whatever the length is, so bytes sent beyond the length would
        // differ from the expected element.
        for (int i = 0; i < FirmwareBlockSize; ++i)
            m.body.firmwareBlock.data[i] = uchar(i * 13);
        out << m;
    }
    out << Base(PduFirmwareStart, 20) << Base(PduAbort, 21);
    return out;
}

void PutLe32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Classic pcap file, link type DLT_USER0 (147), one record per payload.
QByteArray PcapFile(const QList<QByteArray> &payloads)
{
    QByteArray out;
    // Low byte first, which tells the reader that the other header fields are little-endian too.
    // Version 2.4 follows as two 16-bit numbers.
    PutLe32(out, 0xA1B2C3D4);
    out.append(char(2)).append(char(0)).append(char(4)).append(char(0));
    PutLe32(out, 0);
    PutLe32(out, 0);
    PutLe32(out, 65535);
    PutLe32(out, 147);
    for (const QByteArray &p : payloads) {
        PutLe32(out, 0);
        PutLe32(out, 0);
        // Captured length, then original length; they are equal because no payload is cut.
        PutLe32(out, quint32(p.size()));
        PutLe32(out, quint32(p.size()));
        out += p;
    }
    return out;
}

// What tshark found per packet, in the same flat form as Flatten().
QList<QStringList> ParsePdml(const QByteArray &pdml)
{
    QList<QStringList> packets;
    QXmlStreamReader xml(pdml);
    QString proto;
    QList<bool> open; // per <field>: did it open a constructed element
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef tag = xml.name();
            const QXmlStreamAttributes a = xml.attributes();
            const QString name = a.value("name").toString();
            if (tag == QLatin1String("packet")) {
                packets.append(QStringList());
            } else if (tag == QLatin1String("proto")) {
                // Stays set until the next proto starts, since the fields that follow are judged
                // by it.
                proto = name;
                if (name.startsWith("_ws.") && !packets.isEmpty())
                    packets.last() << QStringLiteral("ERROR %1 %2").arg(name, a.value("showname").toString());
            } else if (tag == QLatin1String("field") && !packets.isEmpty()) {
                bool constructed = false;
                QStringList &out = packets.last();
                // Tested before the proto filter, so a dissector complaint is kept wherever it
                // appears. Flatten() never writes an ERROR line, so one is enough to fail the
                // packet.
                if (name.startsWith("_ws.") || name.startsWith("ber.error") || name.contains("expert")) {
                    out << QStringLiteral("ERROR %1 %2").arg(name, a.value("showname").toString());
                } else if (proto != QLatin1String("fake-field-wrapper")) {
                    // frame metadata
                } else if (name == QLatin1String("ber.unknown.INTEGER")) {
                    out << QStringLiteral("INTEGER %1").arg(a.value("show").toString());
                } else if (name == QLatin1String("ber.unknown.OCTETSTRING")) {
                    out << QStringLiteral("OCTETSTRING %1").arg(a.value("value").toString());
                } else if (name == QLatin1String("ber.null_tag")) {
                    out << QStringLiteral("NULL");
                } else if (name.isEmpty()) {
                    out << QStringLiteral("%1 size %2 {").arg(a.value("show").toString(), a.value("size").toString());
                    constructed = true;
                } else {
                    out << QStringLiteral("UNEXPECTED %1 %2").arg(name, a.value("showname").toString());
                }
                // Pushed for ignored fields too, so that each end tag pops the entry of its own
                // field.
                open.append(constructed);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("field") && !open.isEmpty()) {
            if (open.takeLast())
                packets.last() << QStringLiteral("}");
        }
    }
    // Goes in as an extra packet, so broken XML also upsets the packet count.
    if (xml.hasError())
        packets.append(QStringList() << QStringLiteral("PDML error: %1").arg(xml.errorString()));
    return packets;
}

} // namespace

class tst_FrameCodecBer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tsharkReadsWhatWeEncoded();

private:
    QString m_tshark;
};

void tst_FrameCodecBer::initTestCase()
{
    m_tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (m_tshark.isEmpty())
        SkipWholeTest("tshark is not installed (tools/setup-deps.sh installs it); the BER cross-check cannot run");
}

void tst_FrameCodecBer::tsharkReadsWhatWeEncoded()
{
    const QList<ManagementMessage> samples = Samples();
    QList<QByteArray> payloads;
    for (const ManagementMessage &m : samples) {
        unsigned char buf[1600];
        int len = 0;
        // Zero means success. QCOMPARE leaves the slot on a mismatch, so no payload is missing
        // from the list later on.
        QCOMPARE(CFrameCodec().EncodeMessage(buf, &len, m, int(sizeof buf)), 0);
        payloads << QByteArray(reinterpret_cast<const char *>(buf), len);
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("codec.pcap"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(PcapFile(payloads)), qint64(PcapFile(payloads).size()));
    file.close();

    QProcess tshark;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An own configuration directory keeps the user's Wireshark preferences from changing the
    // output.
    env.insert(QStringLiteral("WIRESHARK_CONFIG_DIR"), dir.filePath(QStringLiteral("config")));
    tshark.setProcessEnvironment(env);
    // The user_dlts entry hands link type 147, the one PcapFile() writes, to the ber dissector.
    tshark.start(m_tshark, {QStringLiteral("-n"), QStringLiteral("-r"), path, QStringLiteral("-o"),
                            QStringLiteral("uat:user_dlts:\"User 0 (DLT=147)\",\"ber\",\"0\",\"\",\"0\",\"\""),
                            QStringLiteral("-T"), QStringLiteral("pdml")});
    QVERIFY2(tshark.waitForStarted(10000), qPrintable(tshark.errorString()));
    QVERIFY2(tshark.waitForFinished(90000), "tshark did not finish");
    const QByteArray err = tshark.readAllStandardError();
    QVERIFY2(tshark.exitStatus() == QProcess::NormalExit && tshark.exitCode() == 0, err.constData());

    const QList<QStringList> seen = ParsePdml(tshark.readAllStandardOutput());
    // Must come before the loop, which indexes seen by sample number.
    QCOMPARE(seen.size(), samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        QStringList expected;
        const Element tree = Expected(samples[i]);
        Flatten(tree, expected);
        if (seen[i] != expected) {
            qWarning("packet %d: tshark saw\n  %s\nexpected\n  %s", i, qPrintable(seen[i].join("\n  ")),
                     qPrintable(expected.join("\n  ")));
            QFAIL("tshark's reading differs from the record");
        }
        // The message is all there is before the zero padding.
        QCOMPARE(qMax(CFrameCodec::MinPayload, ElementSize(tree)), int(payloads[i].size()));
    }
}

QTEST_GUILESS_MAIN(tst_FrameCodecBer)
#include "tst_FrameCodecBer.moc"
