// The routing monitor while its socket is flooded: a device peer program on
// the loopback answers its reads, and a sender on another port pours answers
// to nothing (properties answers with a latency no device has, their
// sequence numbers running through the range the engine uses) into the
// engine's socket at 5000 datagrams a second for 4 s. Then a background read
// that a device leaves unfinished, asked again a bounded number of times.
#include "ArcPeerCodec.h"
#include "DanteDeviceModel.h"
#include "DanteDevicePeer.h"
#include "DanteDeviceProcess.h"
#include "RoutingModels.h"

#include "DanteBridgeRig.h"

#include "dr_devices.h"

#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace bridge;
using namespace routing;

namespace {

constexpr int32_t kLatencyEvent = 0x10000005;
constexpr uint16_t kCapabilitiesOp = 0x1000;
constexpr uint16_t kPropertiesOp = 0x1100;
constexpr uint32_t kLoopback = 0x7F000001u;
// What the device peer program reports (1 ms), and what the junk says.
constexpr int32_t kDeviceLatencyUs = 1000;
constexpr uint32_t kJunkLatencyNs = 9999000;

std::vector<uint8_t> Txt() { return ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}); }

// Sends `total` datagrams at `perSecond` from its own loopback socket, and
// ends when they are out or `limit` has passed, whichever comes first.
class Flood
{
public:
    static constexpr int kTotal = 20000;
    static constexpr int kPerSecond = 5000;

    Flood()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(kLoopback);
        socklen_t length = sizeof self;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr *>(&self), sizeof self) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&self), &length) == 0)
            m_port = ntohs(self.sin_port);
        // Answers to properties requests, one per sequence number.
        DanteDeviceModel junk = DanteDeviceModel::StageBox();
        junk.properties[0x8301] = kJunkLatencyNs;
        for (uint16_t seq = 0; seq < kSequences; ++seq) {
            const uint8_t request[14] = {0x27, 0x01, 0, 14, uint8_t(seq >> 8), uint8_t(seq), 0x11, 0x00, 0, 0,
                                         0,    1,    0x83, 0x01};
            unsigned count = 0;
            m_junk.push_back(ArcPeerCodec::Answer(junk, request, sizeof request, &count));
        }
    }
    ~Flood()
    {
        Join();
        if (m_fd >= 0)
            close(m_fd);
    }
    uint16_t Port() const { return m_port; }
    bool Ok() const { return m_port != 0 && !m_junk.front().empty(); }

    void Start(uint16_t toPort)
    {
        m_thread = std::thread([this, toPort] {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(kLoopback);
            to.sin_port = htons(toPort);
            using clock = std::chrono::steady_clock;
            const auto start = clock::now();
            const auto limit = start + std::chrono::seconds(8);
            const auto step = std::chrono::microseconds(1000000 / kPerSecond);
            for (int i = 0; i < kTotal && clock::now() < limit; ++i) {
                std::this_thread::sleep_until(start + i * step);
                const std::vector<uint8_t> &d = m_junk[size_t(i) % m_junk.size()];
                (void)sendto(m_fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
                m_sent.store(i + 1);
            }
            m_done.store(true);
        });
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    int Sent() const { return m_sent.load(); }
    bool Done() const { return m_done.load(); }

private:
    static constexpr uint16_t kSequences = 512;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::vector<std::vector<uint8_t>> m_junk;
    std::thread m_thread;
    std::atomic<int> m_sent{0};
    std::atomic<bool> m_done{false};
};

} // namespace

class tst_DanteRoutingFlood : public QObject
{
    Q_OBJECT

    std::unique_ptr<Rig> m_rig;
    DanteDeviceProcess m_device;
    std::unique_ptr<DanteDevicePeer> m_devC;

    CNetworkController &Facade() { return *m_rig->facade; }
    CDanteRouting &Routing() { return *m_rig->Dante().GetDanteRouting(); }

    // The latency events of one device that come until done() holds.
    bool LatencyOf(const std::vector<uint8_t> &mac, std::vector<EventData> *out, const std::function<bool()> &done)
    {
        return Eventually([&] {
            for (const EventData &e : OfCode(m_rig->DrainEvents(), kLatencyEvent))
                if (MacText(e.mac) == MacText(mac))
                    out->push_back(e);
            return done();
        }, 30000);
    }

private slots:
    void initTestCase()
    {
        m_rig = std::make_unique<Rig>();
        QVERIFY(m_rig->Ok());
        QVERIFY(m_rig->AddDevice("devA", 1, 1));
        QVERIFY(m_rig->AddDevice("devB", 2, 1));
        QVERIFY(m_rig->AddDevice("devC", 3, 1));
        for (const char *name : {"devA", "devC"})
            QCOMPARE(m_rig->peer.Command(std::string("status ") + name + " " + Body(0x0100, 0x106, 8).Hex()),
                     std::string("ok"));
        m_rig->Build();
        QCOMPARE(Facade().Start(), 0);
        QVERIFY(m_rig->Publish("devA", 1));
        QVERIFY(m_rig->Publish("devB", 2));
        QVERIFY(m_rig->Publish("devC", 3));
        QVERIFY(m_rig->WaitForMacs("devA", 1));
        QVERIFY(m_rig->WaitForMacs("devB", 1));
        QVERIFY(m_rig->WaitForMacs("devC", 1));
        QString error;
        QVERIFY2(m_device.Start(QStringLiteral("127.0.0.1"), &error), qPrintable(error));
        m_rig->dnssd.AnswerResolves("devA", LoopbackIndex(), "devA.local.", m_device.Port(), Txt());
        m_devC = std::make_unique<DanteDevicePeer>(DanteDeviceModel::StageBox());
        std::string started;
        QVERIFY2(m_devC->Start(kLoopback, 0, &started), started.c_str());
        m_rig->dnssd.AnswerResolves("devC", LoopbackIndex(), "devC.local.", m_devC->Port(), Txt());
        // A read before the flood: the engine's socket has its port from then on.
        int32_t us = 0;
        QCOMPARE(Facade().GetDanteLatency(Mac(1, 1).data(), &us), 0);
        QCOMPARE(us, kDeviceLatencyUs);
    }
    void cleanupTestCase()
    {
        m_rig.reset();
        m_device.Stop();
        m_devC.reset();
    }

    void readStartedDuringFloodCompletes_data();
    void readStartedDuringFloodCompletes();
    void unfinishedReadIsAskedAgain_data();
    void unfinishedReadIsAskedAgain();
};

void tst_DanteRoutingFlood::readStartedDuringFloodCompletes_data()
{
    QTest::addColumn<bool>("fromAnotherDevice");
    QTest::newRow("from a port no device has") << false;
    // devB's service is advertised on the sender's port, and read once
    // before the flood (it never answers): a port the engine has talked to.
    QTest::newRow("from another device's port") << true;
}

// A latency change report during the flood is read and posted with the
// device's own value: the read neither times out under the junk nor takes
// any of it for an answer, and the engine read its socket a budget at a time.
void tst_DanteRoutingFlood::readStartedDuringFloodCompletes()
{
    QFETCH(bool, fromAnotherDevice);
    Flood flood;
    QVERIFY(flood.Ok());
    if (fromAnotherDevice) {
        m_rig->dnssd.AnswerResolves("devB", LoopbackIndex(), "devB.local.", flood.Port(), Txt());
        int32_t us = 0;
        QCOMPARE(Facade().GetDanteLatency(Mac(2, 1).data(), &us), -1);
    }
    uint16_t port = 0;
    dr_devices_counters before{};
    QVERIFY(Routing().EngineCounters(&port, &before));
    QVERIFY(port != 0);
    m_rig->DrainEvents();

    flood.Start(port);
    // Far more than one processing call reads have come in by now, with no
    // read running to take them.
    QVERIFY(Eventually([&] { return flood.Sent() >= 1000; }, 10000));
    QVERIFY(!flood.Done());
    QCOMPARE(m_rig->peer.Command("notify devA 0x106"), std::string("ok"));

    std::vector<EventData> latency;
    QVERIFY(LatencyOf(Mac(1, 1), &latency, [&] { return !latency.empty(); }));
    QCOMPARE(latency[0].dante[0], kDeviceLatencyUs);
    flood.Join();

    dr_devices_counters after{};
    QVERIFY(Routing().EngineCounters(&port, &after));
    QVERIFY2(after.datagrams - before.datagrams > after.answers - before.answers,
             "the junk never reached the engine");
    // The backlog the flood left while no read ran was more than one call
    // reads: the engine read a budget of it and went back to its owner.
    QCOMPARE(after.most_in_one_call, DR_DEVICES_DRAIN_MAX);
}

void tst_DanteRoutingFlood::unfinishedReadIsAskedAgain_data()
{
    QTest::addColumn<quint16>("silentOp");
    QTest::addColumn<bool>("answersAgain");
    QTest::addColumn<bool>("flooded");
    QTest::addColumn<int>("reads");
    QTest::newRow("properties answer lost once") << kPropertiesOp << true << false << 2;
    QTest::newRow("properties answer lost every time")
        << kPropertiesOp << false << false << int(CDanteRouting::ReadAttempts);
    // A device that never answers on a quiet socket is down: asking again
    // would only hold the thread. Under a flood its first answer may have
    // found the socket's buffer full.
    QTest::newRow("never answers") << kCapabilitiesOp << false << false << 1;
    QTest::newRow("first answer lost under a flood") << kCapabilitiesOp << true << true << 2;
}

// A latency read whose device answered but lost an answer is asked again
// later, at most ReadAttempts times; one that the device never answered is
// dropped at once. A latency notice of devA during devC's last
// read is the gate: once its event is in, nothing of devC may be waiting.
void tst_DanteRoutingFlood::unfinishedReadIsAskedAgain()
{
    QFETCH(quint16, silentOp);
    QFETCH(bool, answersAgain);
    QFETCH(bool, flooded);
    QFETCH(int, reads);
    m_devC->ClearRequests();
    m_devC->SetFault(silentOp, DanteDeviceModel::Fault::Silence);
    m_rig->DrainEvents();
    Flood flood;
    if (flooded) {
        uint16_t port = 0;
        dr_devices_counters counters{};
        QVERIFY(flood.Ok());
        QVERIFY(Routing().EngineCounters(&port, &counters));
        flood.Start(port);
    }
    QCOMPARE(m_rig->peer.Command("notify devC 0x106"), std::string("ok"));

    std::vector<EventData> events;
    if (answersAgain) {
        QVERIFY(Eventually([&] { return CountOp(*m_devC, silentOp) >= 1; }, 10000));
        m_devC->SetFault(silentOp, DanteDeviceModel::Fault::None);
        QVERIFY(LatencyOf(Mac(3, 1), &events, [&] { return !events.empty(); }));
        QCOMPARE(events[0].dante[0], kDeviceLatencyUs);
    } else {
        QVERIFY(Eventually([&] { return CountOp(*m_devC, silentOp) >= reads; }, 30000));
        QCOMPARE(m_rig->peer.Command("notify devA 0x106"), std::string("ok"));
        std::vector<EventData> gate;
        QVERIFY(LatencyOf(Mac(1, 1), &gate, [&] { return !gate.empty(); }));
        QCOMPARE(Routing().RequestCount(), size_t(0));
    }
    m_devC->SetFault(silentOp, DanteDeviceModel::Fault::None);
    QCOMPARE(CountOp(*m_devC, kCapabilitiesOp), reads);
    for (const EventData &e : OfCode(m_rig->DrainEvents(), kLatencyEvent))
        if (MacText(e.mac) == MacText(Mac(3, 1)))
            events.push_back(e);
    QCOMPARE(int(events.size()), answersAgain ? 1 : 0);
}

QTEST_GUILESS_MAIN(tst_DanteRoutingFlood)
#include "tst_DanteRoutingFlood.moc"
