/*
 * Checks the SDP parser, the SAP header parser and the session list, mostly on packets built in
 * memory. The table-driven tests hand a text or packet to the parser and compare a numeric result,
 * then a field of the parsed structure. The session tests feed packets to a browser with times
 * they choose, so an hour passes without waiting, and compare the events a Recorder wrote down as
 * strings. One test goes through a real loopback socket to cover the listener's own clock.
 * Browsers are created and deleted within a test; only the environment is shared.
 */
#include "SapTestPackets.h"
#include "SteppedClocks.h"

#include "aud_env.h"
#include "db_browse_sap.h"
#include "db_sap_parsed.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString Ipv4Text(uint32_t networkOrder)
{
    char buf[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = networkOrder;
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// One field of a parsed description as text, so a table row can name it.
QString Field(const db_sdp_description &d, const QString &name)
{
    if (name == "name") return QString::fromUtf8(d.session_name);
    if (name == "info") return QString::fromUtf8(d.session_info);
    if (name == "title") return QString::fromUtf8(d.media_title);
    if (name == "user") return QString::fromUtf8(d.origin.username);
    // Session id, version and address, such as 1311738121/1/192.168.1.2.
    if (name == "origin") return QString("%1/%2/%3").arg(d.origin.session_id).arg(d.origin.session_version).arg(Ipv4Text(d.origin.unicast_address));
    if (name == "conn") return QString("%1/%2/%3").arg(Ipv4Text(d.connection.address)).arg(d.connection.ttl).arg(d.connection.count);
    if (name == "media") return QString("%1/%2 pt%3").arg(d.media_port).arg(d.media_port_count).arg(d.payload_type);
    if (name == "format") return QString("%1bit %2Hz %3ch").arg(d.bits_per_sample).arg(d.sample_rate).arg(d.channels);
    if (name == "ptime") return QString::number(d.ptime);
    if (name == "dante") return d.dante ? "yes" : "no";
    if (name == "dir") return QString::number(d.direction);
    if (name == "mflags") return QString::number(d.media_flags);
    if (name == "clock") {
        QString mac;
        // Two digits per byte with a leading zero, so 00 1D C1 becomes 001dc1. The space before
        // the domain stays even when the domain is empty, and the expected value then ends in a
        // space.
        for (uint8_t b : d.gmid)
            mac += QString("%1").arg(b, 2, 16, QChar('0'));
        return mac + " " + QString::fromUtf8(d.ptp_domain);
    }
    if (name == "mediaclk") return QString::number(d.media_clock_offset);
    // A mistyped field name in a row fails the comparison instead of passing unnoticed.
    return "?";
}

struct Recorder
{
    QStringList events;
    static void Callback(void *browse, const db_browse_sap_event *event, unsigned kind)
    {
        auto *self = static_cast<Recorder *>(browse);
        // Kind, type, name and hash in hex: 0:3:Stage Left:1111 is an added session with hash
        // 0x1111. Kind 1 is a change and 2 a removal.
        self->events << QString("%1:%2:%3:%4").arg(kind).arg(event->type).arg(QString::fromUtf8(event->session->sdp.session_name))
                            .arg(event->session->msg_id_hash, 0, 16);
    }
};

aud_error Parse(const QByteArray &packet, db_sap_parsed *out)
{
    // The size goes along explicitly, so packets with NUL bytes or a cut end reach the parser as
    // they are.
    return get_sdp_parsed_structure(reinterpret_cast<const uint8_t *>(packet.constData()), size_t(packet.size()), out);
}

} // namespace

class tst_SapSdp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(aud_env_setup(&m_env), AUD_SUCCESS);
    }
    void cleanupTestCase() { aud_env_release(m_env); }

    void sdpTexts_data()
    {
        QTest::addColumn<QByteArray>("sdp");
        // Zero is success, 4 is malformed text and 9 a version that is not supported. Rows that
        // fail leave field empty, since there is then no description to look at.
        QTest::addColumn<uint>("result");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");

        const QByteArray base = Aes67Sdp();
        QTest::newRow("aes67 format") << base << 0u << "format" << "24bit 48000Hz 8ch";
        QTest::newRow("origin") << base << 0u << "origin" << "1311738121/1/192.168.1.2";
        QTest::newRow("connection ttl, count 1 when absent") << base << 0u << "conn" << "239.69.1.2/32/1";
        // The replaced text occurs once in the base description, in the connection line, so the
        // other lines stay as they were.
        QTest::newRow("connection count") << Aes67Sdp().replace("/32", "/32/4") << 0u << "conn" << "239.69.1.2/32/4";
        QTest::newRow("port count 1 when absent") << base << 0u << "media" << "5004/1 pt97";
        QTest::newRow("port count") << Aes67Sdp().replace("5004 RTP", "5004/2 RTP") << 0u << "media" << "5004/2 pt97";
        QTest::newRow("dante keyword") << base << 0u << "dante" << "yes";
        // Dante2 begins with the keyword but is another word, so only a whole word counts.
        QTest::newRow("other keywords") << Aes67Sdp().replace("keywds:Dante", "keywds:Other Dante2") << 0u << "dante" << "no";
        // The text is in milliseconds and the field in microseconds: 1 becomes 1000 and, below,
        // 0.125 becomes 125. The fraction has to be scaled by its number of digits, or 0.25 and
        // 0.125 would come out wrong.
        QTest::newRow("ptime whole") << Aes67Sdp("a=ptime:1\r\n") << 0u << "ptime" << "1000";
        QTest::newRow("ptime quarter") << Aes67Sdp("a=ptime:0.25\r\n") << 0u << "ptime" << "250";
        QTest::newRow("ptime one and a half") << Aes67Sdp("a=ptime:1.5\r\n") << 0u << "ptime" << "1500";
        QTest::newRow("ptime 0.125") << Aes67Sdp("a=ptime:0.125\r\n") << 0u << "ptime" << "125";
        QTest::newRow("second ptime ignored") << Aes67Sdp("a=ptime:1\r\na=ptime:4\r\n") << 0u << "ptime" << "1000";
        // The clock id is a MAC address with FF-FE put in the middle. Taking those two bytes out
        // of 00-1D-C1-FF-FE-12-34-56 leaves 001dc1123456.
        QTest::newRow("ts-refclk with domain")
            << Aes67Sdp("a=ts-refclk:ptp=IEEE1588-2008:00-1D-C1-FF-FE-12-34-56:0\r\n") << 0u << "clock" << "001dc1123456 0";
        // Lower-case digits give the same address, and the missing domain leaves just the space
        // that Field adds.
        QTest::newRow("ts-refclk without domain")
            << Aes67Sdp("a=ts-refclk:ptp=IEEE1588-2008:00-1d-c1-ff-fe-12-34-56\r\n") << 0u << "clock" << "001dc1123456 ";
        // The flags add up per accepted line: 1 for the rtpmap already in the base text, 8 for
        // mediaclk, and 2 and 4 shared between ptime and ts-refclk. A value of 1 means the clock
        // line was passed over without failing the parse.
        QTest::newRow("ts-refclk other clock type tolerated")
            << Aes67Sdp("a=ts-refclk:ptp=IEEE1588-2019:00-1D-C1-FF-FE-12-34-56:0\r\n") << 0u << "mflags" << "1";
        // 00-00 stands where FF-FE would be, so no MAC address can be recovered. The line is
        // ignored just like a foreign clock type.
        QTest::newRow("ts-refclk id not from a MAC tolerated")
            << Aes67Sdp("a=ts-refclk:ptp=IEEE1588-2008:00-1D-C1-00-00-12-34-56:0\r\n") << 0u << "mflags" << "1";
        // Five bytes instead of eight is a malformed id, not merely an unfamiliar one, and that
        // fails the whole description.
        QTest::newRow("ts-refclk short id fails") << Aes67Sdp("a=ts-refclk:ptp=IEEE1588-2008:00-1D-C1-FF-FE\r\n") << 4u
                                                  << "" << "";
        QTest::newRow("mediaclk") << Aes67Sdp("a=mediaclk:direct=963214424\r\n") << 0u << "mediaclk" << "963214424";
        // The rate after the offset does not spoil the line: 1 for rtpmap plus 8 for mediaclk
        // gives 9.
        QTest::newRow("mediaclk with rate") << Aes67Sdp("a=mediaclk:direct=5 rate=48000/1\r\n") << 0u << "mflags" << "9";
        // The four lines together set 1, 2, 4 and 8. An offset of 0 still sets its flag, so the
        // flag, not the value, tells that the line was there.
        QTest::newRow("all media flags")
            << Aes67Sdp("a=ptime:1\r\na=ts-refclk:ptp=IEEE1588-2008:00-1D-C1-FF-FE-12-34-56:0\r\na=mediaclk:direct=0\r\n")
            << 0u << "mflags" << "15";
        QTest::newRow("sendonly") << Aes67Sdp("a=sendonly\r\n") << 0u << "dir" << "3";
        QTest::newRow("recvonly") << Aes67Sdp("a=recvonly\r\n") << 0u << "dir" << "1";
        // An i= line before the first m= describes the session, one after it the media. Taking the
        // first for the title would give Front of house here.
        QTest::newRow("session info and title")
            << QByteArray("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=S\r\ni=Front of house\r\nt=0 0\r\nm=audio 5004 RTP/AVP 96\r\ni=Mix\r\n")
            << 0u << "title" << "Mix";
        QTest::newRow("LF only ends lines") << Aes67Sdp().replace("\r\n", "\n") << 0u << "format" << "24bit 48000Hz 8ch";
        QTest::newRow("CR only ends lines") << Aes67Sdp().replace("\r\n", "\r") << 0u << "format" << "24bit 48000Hz 8ch";
        // Removes the final CR LF, so the rtpmap line ends where the text does and must still be
        // read.
        QTest::newRow("no end on last line") << Aes67Sdp().chopped(2) << 0u << "format" << "24bit 48000Hz 8ch";
        // Text that is too long is cut, not refused: of 20 characters 15 remain, and in the next
        // row 63 of 80.
        QTest::newRow("long user name cut to 15")
            << Aes67Sdp("", "o=" + QByteArray(20, 'u') + " 1 1 IN IP4 10.0.0.1") << 0u << "user" << QString(15, 'u');
        QTest::newRow("long name cut to 63")
            << Aes67Sdp().replace("Stage Left", QByteArray(80, 'n')) << 0u << "name" << QString(63, 'n');
        QTest::newRow("video section skipped, session kept")
            << QByteArray("v=0\r\no=- 7 1 IN IP4 10.0.0.1\r\ns=Cam\r\nt=0 0\r\nm=video 5006 RTP/AVP 98\r\na=rtpmap:98 L24/48000/2\r\n")
            << 0u << "name" << "Cam";
        // The rtpmap inside the video section is well formed and fits its payload type. Flags of 0
        // show that the section as a whole was skipped.
        QTest::newRow("video section adds no format")
            << QByteArray("v=0\r\no=- 7 1 IN IP4 10.0.0.1\r\ns=Cam\r\nt=0 0\r\nm=video 5006 RTP/AVP 98\r\na=rtpmap:98 L24/48000/2\r\n")
            << 0u << "mflags" << "0";
        // Skipping has to stop at the next m= line, or this audio section would be lost with the
        // video before it.
        QTest::newRow("audio after video taken")
            << QByteArray("v=0\r\no=- 7 1 IN IP4 10.0.0.1\r\ns=Cam\r\nt=0 0\r\nm=video 5006 RTP/AVP 98\r\n"
                          "m=audio 5004 RTP/AVP 96\r\na=rtpmap:96 L16/44100/2\r\n")
            << 0u << "format" << "16bit 44100Hz 2ch";
        // The first audio section decides the format. If the second were read as well, this would
        // give 16bit 44100Hz 2ch.
        QTest::newRow("second audio section skipped")
            << Aes67Sdp("m=audio 6000 RTP/AVP 98\r\na=rtpmap:98 L16/44100/2\r\n") << 0u << "format" << "24bit 48000Hz 8ch";
        // The media line names payload type 97 and the rtpmap 96, so the format is not taken, yet
        // the parse succeeds.
        QTest::newRow("rtpmap of another payload ignored")
            << Aes67Sdp().replace("rtpmap:97", "rtpmap:96") << 0u << "mflags" << "0";
        QTest::newRow("20-bit rtpmap ignored") << Aes67Sdp().replace("L24", "L20") << 0u << "mflags" << "0";
        QTest::newRow("repeat inside time group") << Aes67Sdp().replace("t=0 0\r\n", "t=0 0\r\nr=7d 1h 0 25h\r\n") << 0u
                                                  << "name" << "Stage Left";
        // An r= line belongs to the t= before it, and another t= may follow to open the next
        // group.
        QTest::newRow("two time groups") << Aes67Sdp().replace("t=0 0\r\n", "t=0 0\r\nr=1 1 0\r\nt=1 2\r\n") << 0u << "name"
                                         << "Stage Left";
        // Well-formed text of another version gets 9, apart from the 4 that broken text gets.
        QTest::newRow("other version") << Aes67Sdp().replace("v=0", "v=1") << 9u << "" << "";
        // Dropping the first five bytes removes the v=0 line with its CR LF, so the text starts
        // with the origin.
        QTest::newRow("no version first") << Aes67Sdp().mid(5) << 4u << "" << "";
        QTest::newRow("line without equals") << Aes67Sdp("garbage\r\n") << 4u << "" << "";
        // An empty line in the middle is an error, while the line end that closes the last line is
        // not taken for one.
        QTest::newRow("empty line") << Aes67Sdp().replace("t=0 0\r\n", "t=0 0\r\n\r\n") << 4u << "" << "";
        QTest::newRow("unknown letter") << Aes67Sdp("x=1\r\n") << 4u << "" << "";
        QTest::newRow("out of order") << QByteArray("v=0\r\ns=S\r\no=- 1 1 IN IP4 10.0.0.1\r\nt=0 0\r\n") << 4u << "" << "";
        // At least one t= line has to come before the media section.
        QTest::newRow("time missing before media")
            << QByteArray("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=S\r\nm=audio 5004 RTP/AVP 96\r\n") << 4u << "" << "";
        QTest::newRow("repeat outside time group")
            << QByteArray("v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=S\r\nr=1 1 0\r\n") << 4u << "" << "";
        // Session id and origin address identify a session in the list, so an origin that cannot
        // supply an IPv4 address fails the parse instead of being skipped.
        QTest::newRow("IP6 origin names no session") << Aes67Sdp("", "o=- 1 1 IN IP6 ::1") << 4u << "" << "";
        // The session version is left out; the line needs six fields.
        QTest::newRow("origin five fields") << Aes67Sdp("", "o=- 1 IN IP4 10.0.0.1") << 4u << "" << "";
        QTest::newRow("origin bad address") << Aes67Sdp("", "o=- 1 1 IN IP4 10.0.0") << 4u << "" << "";
        QTest::newRow("empty session name") << Aes67Sdp().replace("s=Stage Left", "s=") << 4u << "" << "";
        // 300 does not fit the range of a ttl. The next two rows likewise go over the limit of
        // their field, and the value is refused, not cut down.
        QTest::newRow("connection ttl over 255") << Aes67Sdp().replace("/32", "/300") << 4u << "" << "";
        QTest::newRow("port over 65535") << Aes67Sdp().replace("5004 RTP", "70000 RTP") << 4u << "" << "";
        QTest::newRow("payload type over 255") << Aes67Sdp().replace("RTP/AVP 97", "RTP/AVP 300") << 4u << "" << "";
        QTest::newRow("no origin at all") << QByteArray("v=0\r\n") << 4u << "" << "";
    }

    void sdpTexts()
    {
        QFETCH(QByteArray, sdp);
        QFETCH(uint, result);
        QFETCH(QString, field);
        QFETCH(QString, value);
        db_sdp_description d;
        // A mismatch returns from the test here, so a description left unfilled by a failed parse
        // is not read below.
        QCOMPARE(uint(db_sdp_parse(sdp.constData(), size_t(sdp.size()), &d)), result);
        if (!field.isEmpty())
            QCOMPARE(Field(d, field), value);
    }

    void sapHeader_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<uint>("result");
        const QByteArray sdp = Aes67Sdp();
        QTest::newRow("announcement") << SapPacket(sdp) << 0u;
        // Eight bytes are just the flags, lengths, hash and origin, with no payload type or text
        // after them. This has its own code, apart from a malformed packet.
        QTest::newRow("eight bytes") << SapPacket(sdp).left(8) << 36u;
        // The version is in the top three bits of the flags: 0x20 is version 1 and 0x40 version 2.
        QTest::newRow("version 2") << SapPacket(sdp, 0x1234, 0xC0A80102, 0x40) << 9u;
        // 0x22 is version 1 with the encryption bit 0x02, and the next row sets the compression
        // bit 0x01. Neither payload can be read as text, so both count as unsupported.
        QTest::newRow("encrypted") << SapPacket(sdp, 0x1234, 0xC0A80102, 0x22) << 9u;
        QTest::newRow("compressed") << SapPacket(sdp, 0x1234, 0xC0A80102, 0x21) << 9u;
        QTest::newRow("zero hash") << SapPacket(sdp, 0) << 4u;
        QTest::newRow("origin 0.0.0.0") << SapPacket(sdp, 0x1234, 0) << 4u;
        // Four bytes make one 32-bit word. The parser has to step over them to find the payload
        // type at byte 12 instead of 8.
        QTest::newRow("authentication of one word") << SapPacket(sdp, 0x1234, 0xC0A80102, 0x20, "\x01\x02\x03\x04") << 0u;
        // The length byte claims 255 words, or 1020 bytes, in a packet of 24. The length must be
        // checked against the packet before it is used to step forward.
        QTest::newRow("authentication past the packet") << SapPacket("", 0x1234, 0xC0A80102, 0x20, "", 255) << 4u;
        QTest::newRow("other payload type") << SapPacket(sdp).replace("application/sdp", "application/sdx") << 4u;
        QTest::newRow("empty sdp") << SapPacket("") << 4u;
        // Trailing NULs do not count as text, so this is as empty as the row above, while the
        // padded description in the last row still parses.
        QTest::newRow("sdp of NULs") << SapPacket(QByteArray(4, '\0')) << 4u;
        // The SDP parser gives 4 for such text, but the packet parser reports 9, so the caller can
        // tell a bad header from a bad description.
        QTest::newRow("sdp that does not parse") << SapPacket("v=0\r\nnonsense\r\n") << 9u;
        QTest::newRow("sdp padded with NULs") << SapPacket(sdp + QByteArray(3, '\0')) << 0u;
    }

    void sapHeader()
    {
        QFETCH(QByteArray, packet);
        QFETCH(uint, result);
        db_sap_parsed p;
        QCOMPARE(uint(Parse(packet, &p)), result);
        if (result == 0) {
            QCOMPARE(p.msg_id_hash, uint16_t(0x1234));
            // The packet stores the address in network order and the parser leaves it so; it is
            // swapped only for this comparison.
            QCOMPARE(ntohl(p.originating_source), 0xC0A80102u);
            QCOMPARE(p.sdp.bits_per_sample, 24u);
        }
    }

    void deletionFlag()
    {
        db_sap_parsed p;
        // 0x24 is the usual 0x20 with the deletion bit 0x04.
        QCOMPARE(Parse(SapPacket(Aes67Sdp(), 0x1234, 0xC0A80102, 0x24), &p), AUD_SUCCESS);
        QCOMPARE(p.deletion, 1u);
        // RFC 2974 lets a deletion carry only the origin.
        QCOMPARE(Parse(SapPacket("v=0\r\no=- 1311738121 1 IN IP4 192.168.1.2\r\n", 0x1234, 0xC0A80102, 0x24), &p), AUD_SUCCESS);
        QCOMPARE(p.deletion, 1u);
    }

    // Add, repeat, change, delete, unknown delete and expiry, with the time
    // given by the test.
    void sessionList()
    {
        db_browse_sap *sap = nullptr;
        Recorder rec;
        QCOMPARE(db_browse_sap_new(m_env, &rec, &sap), AUD_SUCCESS);
        db_browse_sap_set_callback(sap, &Recorder::Callback);
        // Passing the time in keeps the ages exact: the test decides which second a packet arrives
        // in.
        auto handle = [&](const QByteArray &packet, uint32_t now) {
            return db_browse_sap_handle_packet(sap, reinterpret_cast<const uint8_t *>(packet.constData()),
                                               size_t(packet.size()), now);
        };
        const QByteArray a = Aes67Sdp();
        const QByteArray b = Aes67Sdp("", "o=- 99 1 IN IP4 192.168.1.3").replace("Stage Left", "Stage Right");

        QCOMPARE(handle(SapPacket(a, 0x1111), 1000), AUD_SUCCESS);
        QCOMPARE(handle(SapPacket(a, 0x1111), 1010), AUD_SUCCESS);
        // The second packet has the same origin and hash, so it only renews the time and one event
        // remains.
        QCOMPARE(rec.events, QStringList({ "0:3:Stage Left:1111" }));
        // The same origin with a new hash means the description changed, so the entry is updated
        // and not added a second time. This also moves its last announcement to 1020.
        QCOMPARE(handle(SapPacket(a, 0x2222), 1020), AUD_SUCCESS);
        QCOMPARE(rec.events.last(), QString("1:3:Stage Left:2222"));
        QCOMPARE(handle(SapPacket(b, 0x3333), 1030), AUD_SUCCESS);
        QCOMPARE(db_browse_sap_session_count(sap), 2u);
        QVERIFY(db_browse_sap_find(sap, 99, htonl(0xC0A80103)));
        QCOMPARE(db_browse_sap_find(sap, 99, htonl(0xC0A80103))->context, static_cast<void *>(&rec));

        // A bad packet is 4 and changes nothing.
        QCOMPARE(handle(SapPacket(a, 0x4444, 0xC0A80102, 0x21), 1040), AUD_ERR_INVALIDDATA);
        QCOMPARE(rec.events.size(), 3);

        // Deleting an unknown session is ignored; a known one raises 2.
        const QByteArray unknown = Aes67Sdp("", "o=- 5 1 IN IP4 192.168.1.9");
        QCOMPARE(handle(SapPacket(unknown, 0x5555, 0xC0A80109, 0x24), 1050), AUD_SUCCESS);
        QCOMPARE(rec.events.size(), 3);
        QCOMPARE(handle(SapPacket(b, 0x3333, 0xC0A80103, 0x24), 1060), AUD_SUCCESS);
        // The removal event still carries the name and hash of the session, so a receiver can tell
        // which one went.
        QCOMPARE(rec.events.last(), QString("2:3:Stage Right:3333"));
        QCOMPARE(db_browse_sap_session_count(sap), 1u);

        // Last announced at 1020: still there 3599 s later, gone at 3600.
        db_browse_sap_expire_at(sap, 1020 + 3599);
        QCOMPARE(db_browse_sap_session_count(sap), 1u);
        db_browse_sap_expire_at(sap, 1020 + 3600);
        QCOMPARE(db_browse_sap_session_count(sap), 0u);
        QCOMPARE(rec.events.last(), QString("2:3:Stage Left:2222"));

        // A clock set back never expires a session at once.
        QCOMPARE(handle(SapPacket(a, 0x1111), 5000), AUD_SUCCESS);
        // In unsigned arithmetic 4000 - 5000 wraps to over four billion, far past 3600. The expiry
        // must not take that for an age.
        db_browse_sap_expire_at(sap, 4000);
        QCOMPARE(db_browse_sap_session_count(sap), 1u);

        db_browse_sap_clear(sap);
        QCOMPARE(db_browse_sap_session_count(sap), 0u);
        // The browser was never opened, so there is no socket to close and the call says so.
        QCOMPARE(db_browse_sap_close(sap), aud_error(AUD_ERR_SHUTDOWN));
        db_browse_sap_delete(sap);
    }

    // Many senders: the look-up finds every session as the list grows past
    // several index sizes, and loses each one that a deletion or the expiry
    // took out. Two sessions may share a session id on two hosts.
    void manySessions()
    {
        db_browse_sap *sap = nullptr;
        Recorder rec;
        QCOMPARE(db_browse_sap_new(m_env, &rec, &sap), AUD_SUCCESS);
        db_browse_sap_set_callback(sap, &Recorder::Callback);
        const int n = 300;
        auto origin = [](int i) { return 0x0A000001u + uint32_t(i % 150); };
        auto packet = [&](int i, uint8_t flags) {
            const QByteArray o = QString("o=- %1 1 IN IP4 10.0.0.%2").arg(i / 150).arg(1 + i % 150).toLatin1();
            // The hash is i + 1 because a hash of zero is refused, and it later identifies the
            // session that was found.
            return SapPacket(Aes67Sdp("", o), uint16_t(i + 1), origin(i), flags);
        };
        for (int i = 0; i < n; ++i) {
            const QByteArray p = packet(i, 0x20);
            QCOMPARE(db_browse_sap_handle_packet(sap, reinterpret_cast<const uint8_t *>(p.constData()),
                                                 size_t(p.size()), i < n / 2 ? 100 : 200),
                     AUD_SUCCESS);
        }
        QCOMPARE(db_browse_sap_session_count(sap), uint32_t(n));
        for (int i = 0; i < n; ++i) {
            const db_browse_sap_session *s = db_browse_sap_find(sap, uint64_t(i / 150), htonl(origin(i)));
            // Comparing the hash catches a look-up that returns some other session, such as the
            // one on the same host.
            QVERIFY2(s && s->parsed.msg_id_hash == i + 1, qPrintable(QString::number(i)));
        }
        // The host is known but this session id was not announced, so the address alone must not
        // be enough.
        QVERIFY(!db_browse_sap_find(sap, 2, htonl(origin(0))));

        // Takes out 100 sessions spread over both halves, which leaves gaps the look-up has to
        // cope with.
        for (int i = 0; i < n; i += 3) {
            const QByteArray p = packet(i, 0x24);
            QCOMPARE(db_browse_sap_handle_packet(sap, reinterpret_cast<const uint8_t *>(p.constData()),
                                                 size_t(p.size()), 300),
                     AUD_SUCCESS);
        }
        db_browse_sap_expire_at(sap, 100 + 3600);   // the first half, announced at 100
        for (int i = 0; i < n; ++i) {
            // At 3700 the first half is 3600 seconds old and gone, the second 3500 and still
            // there. Of its 150 sessions, 50 were deleted by the loop above, so 100 remain.
            const bool kept = i % 3 != 0 && i >= n / 2;
            QCOMPARE(db_browse_sap_find(sap, uint64_t(i / 150), htonl(origin(i))) != nullptr, kept);
        }
        QCOMPARE(db_browse_sap_session_count(sap), uint32_t(100));
        db_browse_sap_delete(sap);
    }

    // A session announced once through the listener's socket, then no
    // more: the wall clock stepped a day either way neither keeps it past
    // its hour nor takes it before.
    void sessionAgeIgnoresWallClockSteps_data()
    {
        SteppedClocks::AddStepRows();
    }
    void sessionAgeIgnoresWallClockSteps()
    {
        QFETCH(int, step);
        SteppedClocks clocks;
        db_browse_sap *sap = nullptr;
        Recorder rec;
        QCOMPARE(db_browse_sap_new(m_env, &rec, &sap), AUD_SUCCESS);
        db_browse_sap_set_callback(sap, &Recorder::Callback);
        // A loopback socket stands in for the group's: the listener reads
        // whatever socket it holds.
        sap->socket = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        QCOMPARE(bind(sap->socket, reinterpret_cast<sockaddr *>(&at), sizeof at), 0);
        // The bind left the port at 0 for the system to choose. This puts the chosen one into at,
        // which the sender needs as its destination.
        QCOMPARE(getsockname(sap->socket, reinterpret_cast<sockaddr *>(&at), &length), 0);
        const QByteArray packet = SapPacket(Aes67Sdp(), 0x1111);
        const int sender = socket(AF_INET, SOCK_DGRAM, 0);
        QCOMPARE(sendto(sender, packet.constData(), size_t(packet.size()), 0, reinterpret_cast<sockaddr *>(&at),
                        sizeof at),
                 ssize_t(packet.size()));
        close(sender);
        pollfd readable = {sap->socket, POLLIN, 0};
        // Waits until the datagram has arrived, so the read below finds one.
        QCOMPARE(poll(&readable, 1, 5000), 1);
        QCOMPARE(db_browse_sap_process(sap->socket, sap), AUD_SUCCESS);
        QCOMPARE(db_browse_sap_session_count(sap), 1u);

        // The step comes after the announcement was timed. An age taken from the wall clock would
        // now be a day off, and one of the two checks below would fail.
        clocks.StepWall(step);
        clocks.AdvanceMs(3599 * 1000);
        db_browse_sap_expire(sap);
        QCOMPARE(db_browse_sap_session_count(sap), 1u);
        // One second more makes 3600, the age at which a session goes. Together with the check
        // before it, this pins the limit to the second.
        clocks.AdvanceMs(1000);
        db_browse_sap_expire(sap);
        QCOMPARE(db_browse_sap_session_count(sap), 0u);
        QCOMPARE(rec.events.last(), QString("2:3:Stage Left:1111"));
        db_browse_sap_delete(sap);
    }

    void openNeedsAnInterface()
    {
        db_browse_sap *sap = nullptr;
        QCOMPARE(db_browse_sap_new(m_env, nullptr, &sap), AUD_SUCCESS);
        // No interface has been set yet, and that is refused as a bad parameter before any socket
        // is kept.
        QCOMPARE(db_browse_sap_open(sap, DB_BROWSE_SAP_GROUP), aud_error(AUD_ERR_INVALIDPARAMETER));
        QCOMPARE(db_browse_sap_get_socket(sap), AUD_SOCKET_INVALID);
        // An index that no interface is expected to have. The open gets further this time and
        // fails with another code, but again leaves no socket behind.
        db_browse_sap_set_interfaces(sap, 1, 0x7FFFFFF0u);
        QCOMPARE(db_browse_sap_open(sap, DB_BROWSE_SAP_GROUP), aud_error(AUD_ERR_NODEV));
        QCOMPARE(db_browse_sap_get_socket(sap), AUD_SOCKET_INVALID);
        db_browse_sap_delete(sap);
    }

private:
    aud_env *m_env = nullptr;
};

QTEST_GUILESS_MAIN(tst_SapSdp)
#include "tst_SapSdp.moc"
