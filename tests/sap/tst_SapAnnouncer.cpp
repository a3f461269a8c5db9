/*
 * Runs a real SAP announcer against the listener and checks the events that come out. initTestCase
 * prepares the loopback of a private network namespace and opens one listener, which all tests
 * share along with m_events. Each test waits for the socket to become readable, lets
 * db_browse_sap_process take one datagram, and looks at what the callback stored. Tests have to
 * leave the session list and the recorded events empty, or reset them first, because the next one
 * counts from there. The last test changes the multicast route for good, so its place at the end
 * matters.
 */
#include "NetnsVethPair.h"
#include "SapTestPackets.h"
#include "TestSkip.h"

#include "aud_env.h"
#include "db_browse_sap.h"

#include <QtTest>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The SAP listener against ffmpeg's SAP muxer, an announcer nobody here
// wrote, inside a network namespace where multicast goes over loopback only.
namespace {

struct Events
{
    // Both vectors grow together in Callback, so sessions[i] is the session that kinds[i] was
    // raised for.
    QVector<unsigned> kinds;
    QVector<db_sap_parsed> sessions;
    static void Callback(void *browse, const db_browse_sap_event *event, unsigned kind)
    {
        auto *self = static_cast<Events *>(browse);
        self->kinds << kind;
        // Stored by value, so the checks can still read a session after the listener has removed
        // it.
        self->sessions << *event->session;
    }
};

QStringList FfmpegArgs(int seconds)
{
    // -re makes ffmpeg generate at playing speed, so the session really lasts the given seconds
    // instead of ending at once. The codec, rate, channel count, address, port and ttl here are
    // what ffmpegSession expects to read back. announce_addr has to be the group the listener
    // joins.
    return { "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-t",
             QString::number(seconds), "-ac", "2", "-c:a", "pcm_s24be", "-f", "sap",
             "sap://239.255.0.1:5004?announce_addr=239.255.255.255&ttl=1" };
}

QString Ipv4Text(uint32_t networkOrder)
{
    char buf[INET_ADDRSTRLEN];
    in_addr a;
    a.s_addr = networkOrder;
    // inet_ntop expects network byte order, which is how the parsed structures hold addresses, so
    // nothing is swapped.
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

} // namespace

class tst_SapAnnouncer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        m_ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (m_ffmpeg.isEmpty())
            SkipWholeTest("ffmpeg is not installed (apt-get install ffmpeg, or tools/setup-deps.sh); it is the SAP announcer");
        QString error;
        // A socket stays in the namespace it was created in, so the namespace has to come before
        // the listener opens its own.
        QVERIFY2(m_pair.Create(&error), qPrintable(error));
        // In a new namespace lo starts down and without multicast, so both have to be switched on
        // before the route below can carry announcements.
        QVERIFY(NetnsVethPair::RunIp({ "link", "set", "lo", "up" }, &error));
        QVERIFY(NetnsVethPair::RunIp({ "link", "set", "lo", "multicast", "on" }, &error));
        // The src address is what ffmpeg puts into its packets as origin. ffmpegSession expects
        // it, and ffmpegOriginZero takes it away.
        QVERIFY2(NetnsVethPair::RunIp({ "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1" }, &error),
                 qPrintable(error));

        QCOMPARE(aud_env_setup(&m_env), AUD_SUCCESS);
        QCOMPARE(db_browse_sap_new(m_env, &m_events, &m_sap), AUD_SUCCESS);
        // Callback and interface are in place before the open, which needs an interface to join
        // the group on.
        db_browse_sap_set_callback(m_sap, &Events::Callback);
        db_browse_sap_set_interfaces(m_sap, 1, if_nametoindex("lo"));
        QCOMPARE(db_browse_sap_open(m_sap, DB_BROWSE_SAP_GROUP), AUD_SUCCESS);
        QVERIFY(db_browse_sap_get_socket(m_sap) != AUD_SOCKET_INVALID);
    }

    void cleanupTestCase()
    {
        // The listener was created from the environment, so it goes first.
        db_browse_sap_delete(m_sap);
        aud_env_release(m_env);
    }

    // A datagram longer than the 500-byte buffer is dropped whole; the next
    // one is read as usual.
    void longDatagramDropped()
    {
        const int out = socket(AF_INET, SOCK_DGRAM, 0);
        QVERIFY(out >= 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(DB_BROWSE_SAP_PORT);
        to.sin_addr.s_addr = inet_addr(DB_BROWSE_SAP_GROUP);
        // The padding alone is 500 bytes, so the whole packet cannot fit the buffer.
        QByteArray padded = Aes67Sdp("a=x-pad:" + QByteArray(500, 'p') + "\r\n");
        const QByteArray big = SapPacket(padded, 0x7777);
        const QByteArray small = SapPacket(Aes67Sdp(), 0x7778);
        // Both datagrams are queued before the first read. The second read then shows that nothing
        // of the long one was left behind to be taken for a packet.
        QVERIFY(sendto(out, big.constData(), size_t(big.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0);
        QVERIFY(sendto(out, small.constData(), size_t(small.size()), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0);
        close(out);

        QVERIFY(WaitReadable(2000));
        QCOMPARE(db_browse_sap_process(db_browse_sap_get_socket(m_sap), m_sap), aud_error(AUD_ERR_MSGSIZE));
        QCOMPARE(m_events.kinds.size(), 0);
        QVERIFY(WaitReadable(2000));
        QCOMPARE(db_browse_sap_process(db_browse_sap_get_socket(m_sap), m_sap), AUD_SUCCESS);
        QCOMPARE(m_events.kinds, QVector<unsigned>({ DB_BROWSE_SAP_ADDED }));
        // The two packets differ in their hash, so this tells that the short one was the one
        // accepted.
        QCOMPARE(m_events.sessions[0].msg_id_hash, uint16_t(0x7778));
        // ffmpegSession reads the first recorded event without resetting anything, so neither this
        // session nor its event may remain.
        db_browse_sap_clear(m_sap);
        m_events = Events();
    }

    void ffmpegSession()
    {
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start(m_ffmpeg, FfmpegArgs(3));
        QVERIFY2(ffmpeg.waitForStarted(5000), "ffmpeg did not start");

        QByteArray firstAnnouncement;
        QElapsedTimer t;
        t.start();
        // The end of the 3-second stream makes ffmpeg send a deletion, which ends the loop early;
        // 15 seconds is only the limit for a run where it does not come.
        while (t.elapsed() < 15000 && !(m_events.kinds.contains(DB_BROWSE_SAP_REMOVED))) {
            if (WaitReadable(100)) {
                const aud_error e = db_browse_sap_process(db_browse_sap_get_socket(m_sap), m_sap);
                QCOMPARE(e, AUD_SUCCESS);
                // The copy ends at the first NUL byte, which a SAP header can hold right after the
                // flags. It serves only as a sign that an announcement arrived, and nothing but
                // isEmpty looks at it.
                if (firstAnnouncement.isEmpty() && m_events.kinds.size() == 1)
                    firstAnnouncement = QByteArray(reinterpret_cast<const char *>(m_sap->buffer));
            }
        }
        ffmpeg.waitForFinished(5000);
        QVERIFY2(!firstAnnouncement.isEmpty(), "no announcement from ffmpeg");
        QCOMPARE(m_events.kinds.first(), unsigned(DB_BROWSE_SAP_ADDED));
        const db_sap_parsed &s = m_events.sessions[0];
        // ffmpeg's default when the stream has no title.
        QCOMPARE(QString::fromUtf8(s.sdp.session_name), QString("No Name"));
        QCOMPARE(QString("%1/%2").arg(Ipv4Text(s.sdp.connection.address)).arg(s.sdp.connection.ttl),
                 QString("239.255.0.1/1"));
        QCOMPARE(s.sdp.media_port, 5004u);
        QCOMPARE(s.sdp.payload_type, 96u);
        QCOMPARE(s.sdp.bits_per_sample, 24u);
        QCOMPARE(s.sdp.sample_rate, 48000u);
        QCOMPARE(s.sdp.channels, 2u);
        QCOMPARE(Ipv4Text(s.originating_source), QString("127.0.0.1"));
        QCOMPARE(s.deletion, 0u);
        QCOMPARE(m_events.kinds.last(), unsigned(DB_BROWSE_SAP_REMOVED));
        // ffmpeg's hash is stable, so its own repeats are no change.
        QVERIFY(!m_events.kinds.contains(DB_BROWSE_SAP_CHANGED));
        QCOMPARE(db_browse_sap_session_count(m_sap), 0u);
    }

    // The same announcement again (as ffmpeg repeats it every 5 s) only
    // refreshes the session.
    void ffmpegRepeatRaisesNoEvent()
    {
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_events = Events();
        ffmpeg.start(m_ffmpeg, FfmpegArgs(1));
        QVERIFY(ffmpeg.waitForStarted(5000));
        QByteArray packet;
        QElapsedTimer t;
        t.start();
        // Ends at the first event, so the buffer still holds the announcement that is copied
        // below.
        while (t.elapsed() < 8000 && m_events.kinds.isEmpty()) {
            if (WaitReadable(100))
                QCOMPARE(db_browse_sap_process(db_browse_sap_get_socket(m_sap), m_sap), AUD_SUCCESS);
        }
        QCOMPARE(m_events.kinds, QVector<unsigned>({ DB_BROWSE_SAP_ADDED }));
        // The explicit length keeps the NUL bytes of the header, where a plain C string would end.
        packet = QByteArray(reinterpret_cast<const char *>(m_sap->buffer), 198);
        QCOMPARE(uint8_t(packet[0]), uint8_t(0x20));
        // Fed in directly with chosen times, so the test need not wait for ffmpeg's own repeat.
        for (uint32_t now : { 100u, 200u })
            QCOMPARE(db_browse_sap_handle_packet(m_sap, reinterpret_cast<const uint8_t *>(packet.constData()), 198, now),
                     AUD_SUCCESS);
        QCOMPARE(m_events.kinds.size(), 1);
        QCOMPARE(db_browse_sap_session_count(m_sap), 1u);
        ffmpeg.waitForFinished(5000);
        db_browse_sap_clear(m_sap);
    }

    // Without a source address on the multicast route ffmpeg announces from
    // 0.0.0.0, which the header check refuses.
    void ffmpegOriginZero()
    {
        QString error;
        // Replacing the route without src drops the source address set in initTestCase, and
        // nothing restores it afterwards.
        QVERIFY2(NetnsVethPair::RunIp({ "route", "replace", "224.0.0.0/4", "dev", "lo" }, &error), qPrintable(error));
        m_events = Events();
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ffmpeg.start(m_ffmpeg, FfmpegArgs(1));
        QVERIFY(ffmpeg.waitForStarted(5000));
        aud_error result = AUD_SUCCESS;
        QElapsedTimer t;
        t.start();
        // A deletion still queued from the previous test names a session that was cleared, which
        // counts as success, so the loop reads on until a packet is refused.
        while (t.elapsed() < 8000 && result == AUD_SUCCESS) {
            if (WaitReadable(100))
                result = db_browse_sap_process(db_browse_sap_get_socket(m_sap), m_sap);
        }
        ffmpeg.waitForFinished(5000);
        QCOMPARE(result, aud_error(AUD_ERR_INVALIDDATA));
        // Bytes 4 to 7 of the header are the origin, and their OR is 0 only if all four are. This
        // ties the refusal to the origin and not to some other defect.
        QCOMPARE(m_sap->buffer[4] | m_sap->buffer[5] | m_sap->buffer[6] | m_sap->buffer[7], 0);
        QCOMPARE(m_events.kinds.size(), 0);
        QCOMPARE(db_browse_sap_session_count(m_sap), 0u);
    }

private:
    bool WaitReadable(int ms)
    {
        // A timeout gives 0 and an error gives -1, so both count as not readable.
        pollfd p{ db_browse_sap_get_socket(m_sap), POLLIN, 0 };
        return poll(&p, 1, ms) == 1;
    }

    NetnsVethPair m_pair{ "sap" };
    QString m_ffmpeg;
    aud_env *m_env = nullptr;
    db_browse_sap *m_sap = nullptr;
    // Its address was given to db_browse_sap_new, so tests reset it by assignment and the callback
    // keeps a valid target.
    Events m_events;
};

QTEST_GUILESS_MAIN(tst_SapAnnouncer)
#include "tst_SapAnnouncer.moc"
