// The Dante bridge's ConMon clients against a service that goes away, comes
// late, answers Connect with broken responses, or answers a query late.

#include "DanteBridgeRig.h"

#include "EVrdRet.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <map>
#include <thread>

using namespace bridge;

namespace {

constexpr int32_t kSampleRateEvent = 0x10000003;
constexpr int kBackWithinMs = 5000;
const char *const kClients[] = {"VRD_DanteListener", "DanteClient", "VRD_DanteController"};

// Sleeps each thread of this process went into so far, by thread id: every
// one is followed by a wake-up.
std::map<QString, qint64> ThreadSleeps()
{
    std::map<QString, qint64> out;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                out[tid] = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return out;
}

// The most wake-ups per second of any thread over `ms`, and which one.
double MostWakeupsPerSecond(int ms, QString *busiest)
{
    const auto before = ThreadSleeps();
    QElapsedTimer t;
    t.start();
    QThread::msleep(ulong(ms));
    const double seconds = t.nsecsElapsed() / 1e9;
    double most = 0;
    for (const auto &after : ThreadSleeps()) {
        const auto b = before.find(after.first);
        const double rate = (after.second - (b == before.end() ? 0 : b->second)) / seconds;
        if (rate > most) {
            most = rate;
            *busiest = after.first;
        }
    }
    return most;
}

QByteArray Bytes(const Body &b) { return QByteArray::fromHex(QByteArray::fromStdString(b.Hex())); }

} // namespace

class tst_DanteReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("dev1", 1, 2));
        QVERIFY(m_rig->AddDevice("dev2", 2, 1));
    }
    void cleanup() { m_rig.reset(); }

    void restartedServiceIsFoundAgain();
    void serviceAbsentAtStartIsFoundWhenItComes();
    void brokenConnectResponsesThenHonest_data();
    void brokenConnectResponsesThenHonest();
    void lateStatusDoesNotAnswerAnotherDevicesQuery();
    void eachOutageStartsFromTheFirstPause();

private:
    // Every client connected to this run of the service, the listener
    // registered, a sample-rate read answered and an unsolicited status in
    // the core, all within kBackWithinMs.
    void ExpectEverythingBack(int connectsBefore);

    std::unique_ptr<Rig> m_rig;
};

void tst_DanteReconnect::ExpectEverythingBack(int connectsBefore)
{
    ConmonServicePeer &peer = m_rig->peer;
    QElapsedTimer t;
    t.start();
    CDanteController &c = *m_rig->Dante().GetDanteController();
    // A query connects the query client when it has to: the first one after
    // a restart may be told the service does not know it.
    CDanteController::StatusReply rate;
    QVERIFY(Eventually([&] { return c.QueryStatus(CDanteController::KindSampleRate, "dev1", &rate) == VRD_OK; },
                       kBackWithinMs));
    QCOMPARE(rate.values[1], 48000u);
    for (const char *name : kClients)
        QVERIFY2(peer.WaitFor(std::string("rx Connect .*name=") + name + " ", connectsBefore + 1,
                              int(kBackWithinMs - t.elapsed())),
                 name);
    QVERIFY(peer.WaitFor("rx Register .*type=2 index=1 ", 1, int(kBackWithinMs - t.elapsed())));
    std::vector<EventData> events;
    QVERIFY(Eventually([&] {
        peer.Command("notify dev1 0x80");
        QThread::msleep(100);
        for (const EventData &e : m_rig->DrainEvents())
            events.push_back(e);
        return !OfCode(events, kSampleRateEvent).empty();
    }, int(kBackWithinMs - t.elapsed())));
    QCOMPARE(MacText(OfCode(events, kSampleRateEvent)[0].mac), MacText(Mac(1, 1)));
    QVERIFY2(t.elapsed() <= kBackWithinMs, qPrintable(QString::number(t.elapsed())));
}

void tst_DanteReconnect::restartedServiceIsFoundAgain()
{
    ConmonServicePeer &peer = m_rig->peer;
    m_rig->Build();
    QCOMPARE(m_rig->Dante().Start(), 0);
    QVERIFY(m_rig->Publish("dev1", 1));
    QVERIFY(m_rig->WaitForMacs("dev1", 2));
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, 3000));

    peer.Pause();
    QThread::msleep(1500);
    peer.MarkLog();
    std::string error;
    QVERIFY2(peer.Resume(&error), error.c_str());
    ExpectEverythingBack(0);
    // The name client subscribed its device again.
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, kBackWithinMs));
}

void tst_DanteReconnect::serviceAbsentAtStartIsFoundWhenItComes()
{
    ConmonServicePeer &peer = m_rig->peer;
    peer.Pause();
    m_rig->Build();
    QCOMPARE(m_rig->Dante().Start(), 0);
    // The first tries and the growing pauses after them, then 10 s of a
    // silent service: no thread wakes more than ten times a second.
    QThread::msleep(2000);
    QString busiest;
    const double most = MostWakeupsPerSecond(8000, &busiest);
    QVERIFY2(most <= 10, qPrintable(QStringLiteral("%1 wake-ups/s (thread %2)").arg(most).arg(busiest)));
    QVERIFY(m_rig->Dante().GetDanteClient()->IsThreadRunning());

    std::string error;
    QVERIFY2(peer.Resume(&error), error.c_str());
    // Found after the service came: the device gets its MACs.
    QVERIFY(m_rig->Publish("dev1", 1));
    QVERIFY(m_rig->WaitForMacs("dev1", 2, kBackWithinMs));
    ExpectEverythingBack(0);
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, kBackWithinMs));
}

void tst_DanteReconnect::brokenConnectResponsesThenHonest_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"count", "size0", "size1", "size-large", "offset", "no-name", "no-domain"})
        QTest::newRow(how) << QString(how);
}

// Each client's first Connect gets a response that fails its checks; the
// client takes it for no answer and connects again.
void tst_DanteReconnect::brokenConnectResponsesThenHonest()
{
    QFETCH(QString, how);
    ConmonServicePeer &peer = m_rig->peer;
    QCOMPARE(peer.Command("fault broken-connect " + how.toStdString()), std::string("ok"));
    m_rig->Build();
    QCOMPARE(m_rig->Dante().Start(), 0);
    QVERIFY(m_rig->Publish("dev1", 1));
    QVERIFY(peer.WaitFor("fault broken-connect .* client=VRD_DanteListener", 1, 3000));
    QVERIFY(peer.WaitFor("fault broken-connect .* client=DanteClient", 1, 3000));
    QCOMPARE(peer.Count("rx Connect .*name=VRD_DanteListener "), 1);
    // The second Connect of each is answered honestly.
    QVERIFY(peer.WaitFor("rx Connect .*name=VRD_DanteListener ", 2, kBackWithinMs));
    ExpectEverythingBack(1);
    QVERIFY(m_rig->WaitForMacs("dev1", 2, kBackWithinMs));
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, kBackWithinMs));
}

// A status checked against dev1's pending query and handed over only after
// that query timed out and dev2's began must not answer dev2's. The reply
// lists are held so that the hand-over waits at the worst moment.
void tst_DanteReconnect::lateStatusDoesNotAnswerAnotherDevicesQuery()
{
    m_rig->Build();
    CDanteManager &dante = m_rig->Dante();
    CDanteController &c = *dante.GetDanteController();
    ConmonServicePeer &peer = m_rig->peer;
    QCOMPARE(peer.Command("fault ack-only"), std::string("ok"));
    const QByteArray status = Bytes(SampleRate(48000));

    int first = 0;
    std::thread queryA([&] {
        CDanteController::StatusReply r;
        first = c.QueryStatus(CDanteController::KindSampleRate, "dev1", &r);
    });
    // Held only once the service's acknowledgement was read: from then on
    // dev1's query waits for its answer alone, and nothing but the hand-over
    // can end it early.
    QVERIFY(Eventually([&] { return c.AcknowledgedQueries() == 1; }, kBackWithinMs));
    std::unique_lock<std::mutex> hold = c.HoldRepliesForTest();
    std::thread listener([&] {
        dante.GetDanteListener()->HandleStatus("dev1", reinterpret_cast<const uint8_t *>(status.constData()),
                                               size_t(status.size()));
    });
    // dev1's query runs out of time with the status still on its way: its
    // deadline was set before the acknowledgement was seen above.
    QThread::msleep(CDanteController::ReplyTimeoutMs + 100);
    int second = 0;
    CDanteController::StatusReply secondReply;
    std::thread queryB([&] { second = c.QueryStatus(CDanteController::KindSampleRate, "dev2", &secondReply); });
    QThread::msleep(200);
    hold.unlock();
    queryA.join();
    listener.join();
    queryB.join();
    QCOMPARE(first, int(VRD_ERR_DANTE_TIMEOUT));
    // dev2 never answered.
    QCOMPARE(second, int(VRD_ERR_DANTE_TIMEOUT));
    QCOMPARE(secondReply.values[1], 0u);
    QCOMPARE(c.PendingStatusReplies(), size_t(0));
}

// Two outages in a row: the query client's pauses grow while the service is
// away, and once it answers again the next outage starts from the first
// pause, not from where the last one left off.
void tst_DanteReconnect::eachOutageStartsFromTheFirstPause()
{
    ConmonServicePeer &peer = m_rig->peer;
    m_rig->Build();
    QCOMPARE(m_rig->Dante().Start(), 0);
    QVERIFY(m_rig->Publish("dev1", 1));
    QVERIFY(m_rig->WaitForMacs("dev1", 2));
    CDanteController &c = *m_rig->Dante().GetDanteController();
    CDanteController::StatusReply rate;
    const auto answered = [&] { return c.QueryStatus(CDanteController::KindSampleRate, "dev1", &rate) == VRD_OK; };
    QVERIFY(Eventually(answered, kBackWithinMs));
    const std::chrono::milliseconds first(ConmonRetry::FirstDelayMs);
    QCOMPARE(c.NextRetryDelayForTest(), first);
    for (int outage = 1; outage <= 2; ++outage) {
        peer.Pause();
        // The service's absence is noticed and connects fail: the pause grows.
        QVERIFY2(Eventually([&] { return !answered() && c.NextRetryDelayForTest() > first; }, 20000),
                 qPrintable(QStringLiteral("outage %1").arg(outage)));
        std::string error;
        QVERIFY2(peer.Resume(&error), error.c_str());
        QVERIFY(Eventually(answered, kBackWithinMs));
        QCOMPARE(c.NextRetryDelayForTest(), first);
    }
}

QTEST_GUILESS_MAIN(tst_DanteReconnect)
#include "tst_DanteReconnect.moc"
