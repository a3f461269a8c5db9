#include "DanteBridgeRig.h"

#include "EVrdRet.h"
#include "aud_env.h"

#include <QtTest>

#include <chrono>
#include <thread>

using namespace bridge;

namespace {

constexpr int32_t kSampleRateEvent = 0x10000003;
constexpr int32_t kEncodingEvent = 0x10000004;
constexpr int32_t kInterfaceEvent = 0x10000006;
constexpr int32_t kClockingEvent = 0x10000007;
constexpr int32_t kPullUpEvent = 0x10000008;
constexpr int32_t kSafeModeEvent = 0x10000009;

uint32_t EnvReferences()
{
    aud_env *env = nullptr;
    aud_env_setup(&env);
    const uint32_t n = env->refcount - 1;
    aud_env_release(env);
    return n;
}


} // namespace

// One bridge for the whole program: two devices published once (dev1 with
// two interfaces, dev2 with one); the cases run in order on it, the stop
// last.
class tst_DanteBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_envBefore = EnvReferences();
        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("dev1", 1, 2));
        QVERIFY(m_rig->AddDevice("dev2", 2, 1));
        m_rig->Build();
        QCOMPARE(m_rig->Dante().Start(), 0);
        QVERIFY(m_rig->Publish("dev1", 1));
        QVERIFY(m_rig->Publish("dev2", 2));
    }
    void cleanupTestCase()
    {
        m_rig.reset();
        // Every bridge thread and the query client gave their environment
        // reference back, once each.
        QCOMPARE(EnvReferences(), m_envBefore);
    }

    void devicesGetTheirMacsAndCapabilities();
    void listenerRegistersAndNameClientSubscribes();
    void everyQueryKindReturnsItsValue();
    void unsolicitedStatusOneRecordPerInterface();
    void unsolicitedPayloadPerStatusType();
    void queryFailures();
    void lateStatusIsNotTakenByTheNextQuery();
    void changedCollapsesAndRemovedErases();
    void safeModeEventsAndNameLimit();
    void refusedConnectIsRetried();
    void browseStartsAgainAfterADnsSdFailure();
    void stopEndsAQueryInFlight();

private:
    std::unique_ptr<Rig> m_rig;
    uint32_t m_envBefore = 0;
};

void tst_DanteBridge::devicesGetTheirMacsAndCapabilities()
{
    QVERIFY(m_rig->WaitForMacs("dev1", 2));
    QVERIFY(m_rig->WaitForMacs("dev2", 1));
    const std::vector<DanteDeviceEntry> dev1 = m_rig->Entries("dev1");
    QCOMPARE(int(dev1.size()), 2);
    QCOMPARE(MacText(dev1[0].mac), MacText(Mac(1, 1)));
    QCOMPARE(MacText(dev1[1].mac), MacText(Mac(1, 2)));
    QCOMPARE(dev1[0].capabilities, 0xFu);
    QCOMPARE(dev1[1].capabilities, 0xFu);
    QCOMPARE(int(m_rig->Entries("dev2").size()), 1);

    QString name;
    QCOMPARE(m_rig->facade->GetDanteDeviceName(Mac(1, 2).data(), &name), 0);
    QCOMPARE(name, QString("dev1"));
    QCOMPARE(m_rig->facade->GetDanteDeviceName(Mac(9, 9).data(), &name), -1);
    QCOMPARE(m_rig->facade->GetDanteLinkState(Mac(1, 1).data()), uint8_t(1));
    QCOMPARE(m_rig->facade->GetDanteLinkState(Mac(9, 9).data()), uint8_t(0));
    std::string text;
    QCOMPARE(m_rig->Dante().GetDanteDeviceName(nullptr, &text), 2);
}

void tst_DanteBridge::listenerRegistersAndNameClientSubscribes()
{
    ConmonServicePeer &peer = m_rig->peer;
    QCOMPARE(peer.Count("rx Connect .*name=VRD_DanteListener "), 1);
    QCOMPARE(peer.Count("rx Register "), 5);
    for (const char *r : {"type=2 index=0", "type=3 index=0", "type=4 index=0", "type=2 index=1", "type=3 index=1"})
        QCOMPARE(peer.Count(std::string("rx Register .*") + r + " "), 1);
    // A device found later is asked first, so either name may come first.
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev1$", 1, 3000));
    QVERIFY(peer.WaitFor("rx Subscribe .*type=6 .*name=dev2$", 1, 3000));
    QCOMPARE(peer.Count("rx Subscribe .*type=6 .*name=dev1$"), 1);
    QCOMPARE(peer.Count("rx Subscribe "), 2);
}

void tst_DanteBridge::everyQueryKindReturnsItsValue()
{
    CNetworkController &f = *m_rig->facade;
    const auto dev1 = Mac(1, 1), dev2 = Mac(2, 1);
    int32_t v = 0;
    QCOMPARE(f.GetDanteSampleRate(dev1.data(), &v), 0);
    QCOMPARE(v, 48000);
    QCOMPARE(f.GetDanteBitDepth(dev1.data(), &v), 0);
    QCOMPARE(v, 24);
    QCOMPARE(f.GetDantePullUpDown(dev1.data(), &v), 0);
    QCOMPARE(v, 2);
    int32_t mode, s0, l0, s1, l1;
    QCOMPARE(f.GetDanteMode(dev1.data(), &mode, &s0, &l0, &s1, &l1), 0);
    QCOMPARE(QVector<int32_t>({mode, s0, l0, s1, l1}), QVector<int32_t>({1, 100, 1, 200, 2}));
    QCOMPARE(f.GetDanteMode(dev2.data(), &mode, &s0, &l0, &s1, &l1), 0);
    QCOMPARE(QVector<int32_t>({mode, s0, l0, s1, l1}), QVector<int32_t>({1, 100, 1, 0, 0}));
    bool mute = false, locked = false;
    QCOMPARE(f.GetDanteMuteStatus(dev1.data(), &mute, &locked), 0);
    QVERIFY(mute);
    QVERIFY(locked);
    int32_t w0, w1, w2, w3;
    QCOMPARE(f.GetDantePortStatus(dev1.data(), &w0, &w1, &w2, &w3, 1), 0);
    QCOMPARE(QVector<int32_t>({w0, w1, w2, w3}), QVector<int32_t>({11, 33, 22, 44}));
    QVERIFY(m_rig->peer.Count("rx SendMessage .*device=dev1 .*query=0x0041 body=20") >= 1);
    QString maker, product;
    QCOMPARE(f.GetDanteManufacturerName(dev1.data(), &maker, &product), 0);
    QCOMPARE(maker, QString("Kalvex"));
    QCOMPARE(product, QString("DX-8"));

    CDanteController &c = *m_rig->Dante().GetDanteController();
    std::vector<CDanteController::Mac> macs;
    QCOMPARE(c.GetInterfaceMacs("dev2", &macs), 0);
    QCOMPARE(int(macs.size()), 1);
    uint32_t bits = 0;
    QCOMPARE(c.GetCapabilities("dev1", &bits), 0);
    QCOMPARE(bits, 0xFu);
    QCOMPARE(c.PendingStatusReplies(), size_t(0));
    // A device without the capability is not asked: -1 with success.
    QCOMPARE(c.GetDanteSampleRate("not-browsed", &v), 0);
    QCOMPARE(v, -1);
}

void tst_DanteBridge::unsolicitedStatusOneRecordPerInterface()
{
    m_rig->DrainEvents();
    QCOMPARE(m_rig->peer.Command("notify dev1 0x80"), std::string("ok"));
    QCOMPARE(m_rig->peer.Command("notify dev2 0x80"), std::string("ok"));
    QCOMPARE(m_rig->peer.Command("notify dev1 0x11"), std::string("ok"));
    std::vector<EventData> events;
    QVERIFY(Eventually([&] {
        for (const EventData &e : m_rig->DrainEvents())
            events.push_back(e);
        return events.size() >= 5;
    }, 3000));
    const std::vector<EventData> rates = OfCode(events, kSampleRateEvent);
    QCOMPARE(int(rates.size()), 3);
    QCOMPARE(MacText(rates[0].mac), MacText(Mac(1, 1)));
    QCOMPARE(rates[0].interfaceIndex, 0u);
    QCOMPARE(MacText(rates[1].mac), MacText(Mac(1, 2)));
    QCOMPARE(rates[1].interfaceIndex, 1u);
    QCOMPARE(MacText(rates[2].mac), MacText(Mac(2, 1)));
    QCOMPARE(rates[2].interfaceIndex, 0u);
    for (const EventData &e : rates)
        QCOMPARE(e.dante[0], 48000);
    const std::vector<EventData> iface = OfCode(events, kInterfaceEvent);
    QCOMPARE(int(iface.size()), 2);
    QCOMPARE(QVector<int32_t>(iface[0].dante, iface[0].dante + 5), QVector<int32_t>({1, 100, 1, 200, 2}));
    // The unsolicited status also told the listener the second link is down.
    QCOMPARE(m_rig->facade->GetDanteLinkState(Mac(1, 2).data()), uint8_t(2));
}

// Each status type's unsolicited event and its first payload word (dev2 has
// one interface, so one event each); the reply-only types give none.
void tst_DanteBridge::unsolicitedPayloadPerStatusType()
{
    ConmonServicePeer &peer = m_rig->peer;
    struct Case
    {
        const char *what;
        const char *type;
        Body body;
        int32_t code;
        int32_t word;
    } cases[] = {
        {"mute, locked 3/3", "0x20", Clocking(), kClockingEvent, 0x101},
        {"locked by 2", "0x20", std::move(Clocking().Be16(8, 2).Be16(10, 0).Be16(78, 0)), kClockingEvent, 0x100},
        {"mute, 3/2 unlocked", "0x20", std::move(Clocking().Be16(10, 2)), kClockingEvent, 0x001},
        {"rate", "0x80", SampleRate(44100), kSampleRateEvent, 44100},
        {"encoding low 16 bits", "0x82", Encoding(0x10018), kEncodingEvent, 24},
        {"pull-up word at 12", "0x84", std::move(PullUp(5).Be32(16, 9)), kPullUpEvent, 5},
    };
    m_rig->DrainEvents();
    for (const Case &k : cases) {
        QCOMPARE(peer.Command("status dev2 " + k.body.Hex()), std::string("ok"));
        QCOMPARE(peer.Command(std::string("notify dev2 ") + k.type), std::string("ok"));
        std::vector<EventData> events;
        QVERIFY2(Eventually([&] {
            for (const EventData &e : m_rig->DrainEvents())
                events.push_back(e);
            return !events.empty();
        }, 3000), k.what);
        QCOMPARE(int(events.size()), 1);
        QCOMPARE(events[0].code, k.code);
        QCOMPARE(events[0].dante[0], k.word);
        QCOMPARE(MacText(events[0].mac), MacText(Mac(2, 1)));
    }

    // Interface statistics, versions and maker versions only answer queries:
    // the sample rate sent after them is the one event.
    for (const char *type : {"0x40", "0x60", "0xC0", "0x80"})
        QCOMPARE(peer.Command(std::string("notify dev2 ") + type), std::string("ok"));
    std::vector<EventData> events;
    QVERIFY(Eventually([&] {
        for (const EventData &e : m_rig->DrainEvents())
            events.push_back(e);
        return !OfCode(events, kSampleRateEvent).empty();
    }, 3000));
    QCOMPARE(int(events.size()), 1);
    QVERIFY(m_rig->AddDevice("dev2", 2, 1));
}

void tst_DanteBridge::queryFailures()
{
    CDanteController &c = *m_rig->Dante().GetDanteController();
    ConmonServicePeer &peer = m_rig->peer;
    QCOMPARE(c.Query(CDanteController::KindNone, "dev1"), 2);
    QCOMPARE(c.Query(CDanteController::KindSampleRate, std::string(32, 'n')), 2);
    QCOMPARE(c.Query(CDanteController::KindSampleRate, std::string(31, 'n')), int(VRD_ERR_DANTE_FAILED));
    // The service knows no such device: an error status.
    QCOMPARE(c.Query(CDanteController::KindSampleRate, "nobody"), int(VRD_ERR_DANTE_FAILED));

    // No acknowledgement: the 3 s wait for it runs out. An acknowledgement
    // without status: the 3 s wait for the reply, after the acknowledgement.
    struct Case
    {
        const char *fault;
        int minMs, maxMs;
    } cases[] = {{"fault no-ack", 2800, 4500}, {"fault ack-only", 2800, 4500}};
    m_rig->DrainEvents();
    for (const Case &k : cases) {
        QCOMPARE(peer.Command(k.fault), std::string("ok"));
        // A status of another kind from the queried device while the query
        // waits is an unsolicited change, and does not end the wait.
        std::thread other([&] {
            QThread::msleep(500);
            peer.Command("notify dev1 0x82");
        });
        QElapsedTimer t;
        t.start();
        QCOMPARE(c.Query(CDanteController::KindSampleRate, "dev1"), int(VRD_ERR_DANTE_TIMEOUT));
        other.join();
        QCOMPARE(int(OfCode(m_rig->DrainEvents(), kEncodingEvent).size()), 2);
        QVERIFY2(t.elapsed() >= k.minMs && t.elapsed() <= k.maxMs, qPrintable(QString::number(t.elapsed())));
        // The abandoned request gave its slot back.
        QCOMPARE(c.RequestsInUse(), 0u);
        QCOMPARE(peer.Command("fault clear"), std::string("ok"));
    }
}

void tst_DanteBridge::lateStatusIsNotTakenByTheNextQuery()
{
    CDanteController &c = *m_rig->Dante().GetDanteController();
    ConmonServicePeer &peer = m_rig->peer;
    m_rig->DrainEvents();
    QCOMPARE(peer.Command("fault late-status 3800"), std::string("ok"));
    QCOMPARE(c.Query(CDanteController::KindSampleRate, "dev1"), int(VRD_ERR_DANTE_TIMEOUT));
    QCOMPARE(peer.Command("fault clear"), std::string("ok"));
    // The late answer comes as an unsolicited change.
    const bool got = Eventually([&] { return !OfCode(m_rig->DrainEvents(), kSampleRateEvent).empty(); }, 3000);
    if (!got)
        for (const std::string &l : peer.Log())
            qWarning("%s", l.c_str());
    QVERIFY(got);
    QCOMPARE(peer.Command("status dev1 " + SampleRate(44100).Hex()), std::string("ok"));
    int32_t rate = 0;
    QCOMPARE(m_rig->facade->GetDanteSampleRate(Mac(1, 1).data(), &rate), 0);
    QCOMPARE(rate, 44100);
    QCOMPARE(c.PendingStatusReplies(), size_t(0));
}

void tst_DanteBridge::changedCollapsesAndRemovedErases()
{
    ScriptedDnsSd &dnssd = m_rig->dnssd;
    // Losing the conmon service changes the node: one entry, without MAC or
    // device id, stands for the device.
    QVERIFY(dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, "dev1"));
    QVERIFY(Eventually([&] { return m_rig->Entries("dev1").size() == 1; }, 3000));
    const DanteDeviceEntry one = m_rig->Entries("dev1")[0];
    QCOMPARE(MacText(one.mac), QByteArray("000000000000"));

    // Back again: both interfaces once more, never more entries.
    QVERIFY(dnssd.BrowseReply(kCmc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, "dev1"));
    QVERIFY(Eventually([&] {
        return dnssd.ResolveReply("dev1", kCmc, kLan, DNSSD_OK, "dev1.local.", 8800,
                                  ScriptedDnsSd::Txt({"id=001dc1fffe000001", "process=1"}));
    }, 3000));
    QVERIFY(m_rig->WaitForMacs("dev1", 2));
    QCOMPARE(int(m_rig->Entries("dev1").size()), 2);
    // The name client subscribed the device once.
    QCOMPARE(m_rig->peer.Count("rx Subscribe .*type=6 .*name=dev1$"), 1);

    QVERIFY(dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, "dev2"));
    QVERIFY(dnssd.BrowseReply(kArc, 0, kLan, DNSSD_OK, "dev2"));
    QVERIFY(Eventually([&] { return m_rig->Entries("dev2").empty(); }, 3000));
    QCOMPARE(int(m_rig->Entries("dev1").size()), 2);
}

void tst_DanteBridge::safeModeEventsAndNameLimit()
{
    ScriptedDnsSd &dnssd = m_rig->dnssd;
    m_rig->DrainEvents();
    const std::string names[] = {"dev-safe", std::string(32, 'a'), std::string(31, 'b')};
    for (const std::string &n : names) {
        QVERIFY(dnssd.BrowseReply(kSafe, DNSSD_FLAG_ADD, kLan, DNSSD_OK, n) || n.size() == 32);
        if (n.size() < 32)
            QVERIFY(Eventually([&] {
                return dnssd.ResolveReply(n, kSafe, kLan, DNSSD_OK, "s.local.", 8700,
                                          ScriptedDnsSd::Txt({"id=001dc1fffe0000aa", "process=1", "safe=1"}));
            }, 3000));
    }
    std::vector<EventData> safe;
    QVERIFY(Eventually([&] {
        for (const EventData &e : OfCode(m_rig->DrainEvents(), kSafeModeEvent))
            safe.push_back(e);
        return safe.size() >= 2;
    }, 3000));
    QThread::msleep(300);
    for (const EventData &e : OfCode(m_rig->DrainEvents(), kSafeModeEvent))
        safe.push_back(e);
    QStringList got;
    for (const EventData &e : safe) {
        QCOMPARE(MacText(e.mac), QByteArray("000000000000"));
        QCOMPARE(e.dante[0], 1);
        got << QString::fromUtf8(e.name);
    }
    got.removeDuplicates();
    QCOMPARE(got, QStringList({"dev-safe", QString(31, 'b')}));
    // Safe-mode devices do not enter the list.
    QVERIFY(m_rig->Entries("dev-safe").empty());
}

// A listener whose connect is refused tries again, after pauses that start
// at 100 ms and grow (tst_ConmonRetry has their lengths). How many tries fit
// in a second depends on the machine's load; that they are no closer than
// the pauses does not.
void tst_DanteBridge::refusedConnectIsRetried()
{
    ConmonServicePeer nobody;
    std::string error;
    QVERIFY(nobody.Start(0, &error));
    const uint16_t port = nobody.Port();
    nobody.Stop();
    {
        CNetworkController facade(port);
        CDanteManager &dante = *facade.GetDanteManager();
        QElapsedTimer t;
        t.start();
        dante.GetDanteListener()->Start();
        QVERIFY(Eventually([&] { return dante.GetDanteListener()->ConnectAttempts() >= 4; }, 30000));
        // Four tries are three pauses apart: 100 + 150 + 225 ms.
        QVERIFY2(t.elapsed() >= 475, qPrintable(QString::number(t.elapsed())));
        dante.Stop();
        QVERIFY(Eventually([&] { return facade.AreThreadsStopped(); }, 2000));
    }
}

// A failing DNS-SD reply ends that browse; the thread starts a new one
// after its back-off, keeps the devices it knew and finds new ones.
void tst_DanteBridge::browseStartsAgainAfterADnsSdFailure()
{
    CDanteBrowse &browse = *m_rig->Dante().GetDanteBrowse();
    m_rig->dnssd.FailNextProcess(DNSSD_ERR_UNKNOWN);
    QVERIFY(m_rig->dnssd.BrowseReply(kArc, DNSSD_FLAG_ADD, kLan, DNSSD_OK, "dev3"));
    // The failed browse closes its references (so an answer sent before
    // then is lost with it); dev3 is announced to the next one.
    QVERIFY(Eventually([&] { return m_rig->dnssd.OpenReferences() == 0; }, 5000));
    QVERIFY(browse.IsThreadRunning());
    QVERIFY(m_rig->Publish("dev3", 3));
    QVERIFY(Eventually([&] {
        bool old = false, found = false;
        for (const DanteDeviceEntry &e : browse.Devices()) {
            old = old || e.name == "dev1";
            found = found || e.name == "dev3";
        }
        return old && found;
    }, 10000));
    QVERIFY(browse.IsThreadRunning());
}

// Stop ends a query that is waiting for the service, and every later
// getter fails at once.
void tst_DanteBridge::stopEndsAQueryInFlight()
{
    // The facade counts the name client's thread too: with the browse and
    // the listener ended it is not stopped yet.
    CDanteManager &dante = m_rig->Dante();
    dante.GetDanteBrowse()->Stop();
    dante.GetDanteListener()->Stop();
    QVERIFY(Eventually([&] { return !dante.AreThreadsRunning(); }, 2000));
    QVERIFY(dante.GetDanteClient()->IsThreadRunning());
    QVERIFY(!m_rig->facade->AreThreadsStopped());

    QCOMPARE(m_rig->peer.Command("fault no-ack"), std::string("ok"));
    CDanteController &c = *m_rig->Dante().GetDanteController();
    int result = 0;
    std::thread query([&] { result = c.Query(CDanteController::KindClocking, "dev1"); });
    QThread::msleep(200);
    QElapsedTimer t;
    t.start();
    m_rig->facade->Stop();
    QVERIFY(Eventually([&] { return m_rig->facade->AreThreadsStopped(); }, 2000));
    query.join();
    QVERIFY(t.elapsed() < 1500);
    QCOMPARE(result, -1);
    int32_t rate = 0;
    QCOMPARE(m_rig->facade->GetDanteSampleRate(Mac(1, 1).data(), &rate), -1);
}

QTEST_GUILESS_MAIN(tst_DanteBridge)
#include "tst_DanteBridge.moc"
