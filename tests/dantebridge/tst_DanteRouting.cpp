// The routing monitor inside a real facade: the ConMon service peer and the
// scripted DNS-SD back end carry the devices' statuses and change notices,
// device peers on the loopback answer their ARC requests.
#include "DanteDevicePeer.h"
#include "RoutingModels.h"

#include "DanteBridgeRig.h"

#include "EVrdRet.h"
#include "aud_interface.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace bridge;
using namespace routing;
using Fault = DanteDeviceModel::Fault;

namespace {

constexpr int32_t kRxFlowEvent = 0x10000001;
constexpr int32_t kTxFlowEvent = 0x10000002;
constexpr int32_t kLatencyEvent = 0x10000005;
constexpr uint16_t kCapabilitiesOp = 0x1000;

std::vector<int32_t> Words(const EventData &e, int n) { return std::vector<int32_t>(e.dante, e.dante + n); }

} // namespace

Q_DECLARE_METATYPE(std::vector<int32_t>)

class tst_DanteRouting : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<DanteDevicePeer> m_devA;
    std::unique_ptr<DanteDevicePeer> m_devB;

    CNetworkController &Facade() { return *m_rig->facade; }
    CDanteRouting &Routing() { return *m_rig->Dante().GetDanteRouting(); }

    std::vector<EventData> CollectFor(int ms)
    {
        std::vector<EventData> out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            for (const EventData &e : m_rig->DrainEvents())
                out.push_back(e);
            QThread::msleep(20);
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<std::vector<int32_t>>();
        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("devA", 1, 2));
        QVERIFY(m_rig->AddDevice("devB", 2, 1));
        for (const char *name : {"devA", "devB"})
            for (uint16_t type : {0x104, 0x105, 0x106})
                QCOMPARE(m_rig->peer.Command(std::string("status ") + name + " " + Body(0x0100, type, 8).Hex()),
                         std::string("ok"));
        m_rig->Build();
        QCOMPARE(Facade().Start(), 0);
        QVERIFY(m_rig->Publish("devA", 1));
        QVERIFY(m_rig->Publish("devB", 2));
        QVERIFY(m_rig->WaitForMacs("devA", 2));
        QVERIFY(m_rig->WaitForMacs("devB", 1));

        // The browse has what it needs; from here every resolve of a device
        // (the routing monitor opens it anew for each read) names its peer.
        m_devA = std::make_unique<DanteDevicePeer>(StageA());
        m_devB = std::make_unique<DanteDevicePeer>(RenamedB());
        std::string error;
        QVERIFY2(m_devA->Start(0x7F000001u, 0, &error), error.c_str());
        QVERIFY2(m_devB->Start(0x7F000001u, 0, &error), error.c_str());
        m_rig->dnssd.AnswerResolves("devA", LoopbackIndex(), "devA.local.", m_devA->Port(),
                                    ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));
        m_rig->dnssd.AnswerResolves("devB", LoopbackIndex(), "devB.local.", m_devB->Port(),
                                    ScriptedDnsSd::Txt({"arcp_vers=2.7.4", "router_vers=4.2.3"}));
    }
    void cleanupTestCase()
    {
        m_rig.reset();
        m_devA.reset();
        m_devB.reset();
    }

    void flowsAndLatencyThroughTheFacade_data();
    void flowsAndLatencyThroughTheFacade();
    void flowNoticesCollapseLatencyNoticeDoesNot();
    void silentDeviceFailsAndComesBack();
    void stopEndsReadsInFlight();
};

void tst_DanteRouting::flowsAndLatencyThroughTheFacade_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<std::vector<int32_t>>("rx");
    QTest::addColumn<std::vector<int32_t>>("tx");
    QTest::addColumn<int>("latency");
    const Expected a = ExpectedA(), b = ExpectedB();
    QTest::newRow("first interface") << QByteArray(reinterpret_cast<const char *>(Mac(1, 1).data()), 6) << a.rx
                                     << a.tx << a.latency;
    QTest::newRow("second interface") << QByteArray(reinterpret_cast<const char *>(Mac(1, 2).data()), 6) << a.rx
                                      << a.tx << a.latency;
    QTest::newRow("renamed device") << QByteArray(reinterpret_cast<const char *>(Mac(2, 1).data()), 6) << b.rx
                                    << b.tx << b.latency;
}

void tst_DanteRouting::flowsAndLatencyThroughTheFacade()
{
    QFETCH(QByteArray, mac);
    QFETCH(std::vector<int32_t>, rx);
    QFETCH(std::vector<int32_t>, tx);
    QFETCH(int, latency);
    const auto *raw = reinterpret_cast<const unsigned char *>(mac.constData());
    std::vector<int32_t> w(4, -7);
    QCOMPARE(Facade().GetDanteInputFlow(raw, &w[0], &w[1], &w[2], &w[3]), 0);
    QCOMPARE(w, rx);
    w.assign(4, -7);
    QCOMPARE(Facade().GetDanteOutputFlow(raw, &w[0], &w[1], &w[2], &w[3]), 0);
    QCOMPARE(w, tx);
    int32_t us = -7;
    QCOMPARE(Facade().GetDanteLatency(raw, &us), 0);
    QCOMPARE(us, latency);
}

// Two receive-flow notices a second apart are one read, 3 s after the
// first; a latency notice sent with the first is read on the next pass and
// posted first. Each read is one record per interface: two for devA, one
// for devB.
void tst_DanteRouting::flowNoticesCollapseLatencyNoticeDoesNot()
{
    m_rig->DrainEvents();
    m_devA->ClearRequests();
    m_devB->ClearRequests();
    QElapsedTimer sent;
    sent.start();
    QCOMPARE(m_rig->peer.Command("notify devA 0x105"), std::string("ok"));
    QCOMPARE(m_rig->peer.Command("notify devA 0x106"), std::string("ok"));
    QCOMPARE(m_rig->peer.Command("notify devB 0x104"), std::string("ok"));
    QThread::msleep(1000);
    QCOMPARE(m_rig->peer.Command("notify devA 0x105"), std::string("ok"));

    // The receive-flow read opens devA for the second time since the
    // notices (the latency read was the first): note when.
    qint64 secondOpenMs = -1;
    std::vector<EventData> events;
    QVERIFY(Eventually([&] {
        if (secondOpenMs < 0 && CountOp(*m_devA, kCapabilitiesOp) >= 2)
            secondOpenMs = sent.elapsed();
        for (const EventData &e : m_rig->DrainEvents())
            events.push_back(e);
        return OfCode(events, kRxFlowEvent).size() >= 2 && !OfCode(events, kTxFlowEvent).empty();
    }, 10000));
    QVERIFY2(secondOpenMs >= CDanteRouting::FlowDebounceMs, qPrintable(QString::number(secondOpenMs)));
    for (const EventData &e : CollectFor(1000))
        events.push_back(e);
    QCOMPARE(CountOp(*m_devA, kCapabilitiesOp), 2);
    QCOMPARE(CountOp(*m_devB, kCapabilitiesOp), 1);

    QCOMPARE(int(events.size()), 5);
    const std::vector<EventData> latency = OfCode(events, kLatencyEvent);
    QCOMPARE(int(latency.size()), 2);
    QCOMPARE(events[0].code, kLatencyEvent);
    QCOMPARE(events[1].code, kLatencyEvent);
    QCOMPARE(Words(latency[0], 1), std::vector<int32_t>({1000}));

    const std::vector<EventData> rx = OfCode(events, kRxFlowEvent);
    QCOMPARE(int(rx.size()), 2);
    for (uint32_t i = 0; i < 2; ++i) {
        QCOMPARE(Words(rx[i], 4), ExpectedA().rx);
        QCOMPARE(rx[i].interfaceIndex, i);
        QCOMPARE(MacText(rx[i].mac), MacText(Mac(1, uint8_t(1 + i)).data()));
    }
    const std::vector<EventData> tx = OfCode(events, kTxFlowEvent);
    QCOMPARE(int(tx.size()), 1);
    QCOMPARE(MacText(tx[0].mac), MacText(Mac(2, 1).data()));
    QCOMPARE(Words(tx[0], 4), ExpectedB().tx);
}

// A device that stops answering reads -1 for flows and latency, posts
// nothing for its notices and holds no request slots beyond the open one;
// once it answers again the reads come back.
void tst_DanteRouting::silentDeviceFailsAndComesBack()
{
    const std::vector<uint8_t> keep = Mac(1, 1);
    const unsigned char *mac = keep.data();
    m_devA->SetFault(kCapabilitiesOp, Fault::Silence);
    int32_t w[4] = {};
    int32_t us = 0;
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(Facade().GetDanteInputFlow(mac, &w[0], &w[1], &w[2], &w[3]), -1);
        QCOMPARE(Facade().GetDanteLatency(mac, &us), -1);
    }
    // Each open leaves its capabilities request waiting; closing the device
    // for the next open frees its slot.
    QCOMPARE(Routing().BusySlots(), 1);

    m_rig->DrainEvents();
    QCOMPARE(m_rig->peer.Command("notify devA 0x106"), std::string("ok"));
    QVERIFY(Eventually([&] { return Routing().RequestCount() == 0; }, 3000));
    QVERIFY(OfCode(CollectFor(1500), kLatencyEvent).empty());

    m_devA->SetFault(kCapabilitiesOp, Fault::None);
    QCOMPARE(Facade().GetDanteInputFlow(mac, &w[0], &w[1], &w[2], &w[3]), 0);
    QCOMPARE(std::vector<int32_t>(w, w + 4), ExpectedA().rx);
    QCOMPARE(Facade().GetDanteLatency(mac, &us), 0);
    QCOMPARE(us, 1000);
}

// Reads in flight on several threads and a request waiting: Stop ends them
// all (-1), the facade's destructor joins every thread and goes.
void tst_DanteRouting::stopEndsReadsInFlight()
{
    m_devB->SetFault(kCapabilitiesOp, Fault::Silence);
    QCOMPARE(m_rig->peer.Command("notify devA 0x105"), std::string("ok"));
    std::atomic<int> started{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> callers;
    std::vector<int> lastResult(4, 99);
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&, i] {
            const std::vector<uint8_t> mac = i % 2 ? Mac(2, 1) : Mac(1, 2);
            int32_t w[4];
            ++started;
            while (!done) {
                lastResult[size_t(i)] = i < 2 ? Facade().GetDanteInputFlow(mac.data(), &w[0], &w[1], &w[2], &w[3])
                                              : Facade().GetDanteLatency(mac.data(), &w[0]);
            }
        });
    }
    QVERIFY(Eventually([&] { return started == 4; }, 2000));
    QThread::msleep(700);
    Facade().Stop();
    QVERIFY(Eventually([&] { return Facade().AreThreadsStopped(); }, 3000));
    // After the stop every read fails at once.
    int32_t w[4];
    QCOMPARE(Facade().GetDanteInputFlow(Mac(1, 1).data(), &w[0], &w[1], &w[2], &w[3]), -1);
    done = true;
    for (std::thread &t : callers)
        t.join();
    for (int r : lastResult)
        QCOMPARE(r, -1);
    m_rig->facade.reset();
}

QTEST_GUILESS_MAIN(tst_DanteRouting)
#include "tst_DanteRouting.moc"
