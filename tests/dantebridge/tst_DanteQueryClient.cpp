// The query client alone against the ConMon service peer: what becomes of
// its request slots and its connection when devices stay silent, when a
// query is given up, and when the service restarts. Nothing hands answers
// over here (no listener), so only the acknowledgements are in play.
#include "DanteBridgeRig.h"

#include "CDanteController.h"
#include "EVrdRet.h"

#include <QtTest>

#include <memory>

using namespace bridge;

namespace {

const char kConnects[] = "rx Connect .*name=VRD_DanteController ";

class QueryRig
{
public:
    // The devices; those in `silent` get no answer at all to a query.
    QueryRig(const std::vector<std::string> &devices, const std::vector<std::string> &silent)
    {
        std::string error;
        m_ok = peer.Start(0, &error);
        if (!m_ok)
            qWarning("service peer: %s", error.c_str());
        uint8_t n = 1;
        for (const std::string &name : devices)
            m_ok = m_ok
                   && peer.Command("device " + name + " 001dc1fffe0000" + QByteArray(1, char(n++)).toHex().toStdString()
                                   + " 1")
                          == "ok";
        for (const std::string &name : silent)
            m_ok = m_ok && peer.Command("silent " + name) == "ok";
        if (m_ok)
            controller = std::make_unique<CDanteController>(nullptr, peer.Port());
    }
    bool Ok() const { return m_ok; }

    // Drives the client until the peer's log has `count` lines of the
    // pattern.
    bool ProcessUntil(const std::string &pattern, int count, int timeoutMs = 5000)
    {
        return Eventually([&] {
            controller->Process();
            return peer.Count(pattern) >= count;
        }, timeoutMs);
    }
    // Drives the client until the query has ended; its result.
    int Result(CDanteController::Ticket ticket, int timeoutMs = 8000)
    {
        int result = 1;
        if (!Eventually([&] {
                controller->Process();
                return controller->Take(ticket, &result);
            }, timeoutMs))
            return 1;
        return result;
    }

    ConmonServicePeer peer;
    std::unique_ptr<CDanteController> controller;

private:
    bool m_ok = false;
};

std::string Asked(const std::string &name) { return "rx SendMessage .*device=" + name + " "; }

} // namespace

class tst_DanteQueryClient : public QObject
{
    Q_OBJECT

private slots:
    void silentDeviceBesideAnAnsweringOneKeepsTheConnection();
    void queriesPastTheSlotsWaitForOne();
    void restartEndsTheQueriesInFlight();
};

// A query the service never acknowledges, while it acknowledges another
// device's sent after it: the silence is that device's, and the next query
// goes over the same connection.
void tst_DanteQueryClient::silentDeviceBesideAnAnsweringOneKeepsTheConnection()
{
    QueryRig rig({"mute", "good"}, {"mute"});
    QVERIFY(rig.Ok());
    CDanteController &c = *rig.controller;
    const CDanteController::Ticket mute = c.Begin(CDanteController::KindSampleRate, "mute");
    QVERIFY(rig.ProcessUntil("silent no answer device=mute ", 1));
    const CDanteController::Ticket good = c.Begin(CDanteController::KindSampleRate, "good");
    QVERIFY(rig.ProcessUntil(Asked("good"), 1));
    QCOMPARE(rig.Result(mute), int(VRD_ERR_DANTE_TIMEOUT));
    QCOMPARE(rig.Result(good), int(VRD_ERR_DANTE_TIMEOUT));   // acknowledged; no listener to answer

    c.Begin(CDanteController::KindSampleRate, "good");
    QVERIFY(rig.ProcessUntil(Asked("good"), 2));
    QCOMPARE(rig.peer.Count(kConnects), 1);
}

// Ten silent devices hold the client's ten request slots: an eleventh query
// waits for a slot instead of failing, and gets the one a cancelled query
// gives back.
void tst_DanteQueryClient::queriesPastTheSlotsWaitForOne()
{
    std::vector<std::string> names;
    for (int i = 0; i <= int(CONMON_CLIENT_NUM_SLOTS); ++i)
        names.push_back("mute" + std::to_string(i));
    QueryRig rig(names, names);
    QVERIFY(rig.Ok());
    CDanteController &c = *rig.controller;
    std::vector<CDanteController::Ticket> tickets;
    for (const std::string &name : names)
        tickets.push_back(c.Begin(CDanteController::KindSampleRate, name));
    QVERIFY(rig.ProcessUntil("silent no answer device=", int(CONMON_CLIENT_NUM_SLOTS)));
    c.Process();
    QCOMPARE(c.RequestsInUse(), CONMON_CLIENT_NUM_SLOTS);
    int result = 1;
    QVERIFY(!c.Take(tickets.back(), &result));
    QCOMPARE(rig.peer.Count(Asked(names.back())), 0);

    c.Cancel(tickets.front());
    QCOMPARE(c.RequestsInUse(), CONMON_CLIENT_NUM_SLOTS - 1);
    QCOMPARE(c.HeldQueries(), size_t(CONMON_CLIENT_NUM_SLOTS));
    QVERIFY(rig.ProcessUntil(Asked(names.back()), 1));
    QCOMPARE(c.RequestsInUse(), CONMON_CLIENT_NUM_SLOTS);
}

// The service restarts while a query waits for its acknowledgement: the
// client connects again, and the query that went with the old connection
// ends at once as not sent rather than waiting out its time.
void tst_DanteQueryClient::restartEndsTheQueriesInFlight()
{
    QueryRig rig({"mute", "good"}, {"mute"});
    QVERIFY(rig.Ok());
    CDanteController &c = *rig.controller;
    const CDanteController::Ticket mute = c.Begin(CDanteController::KindSampleRate, "mute");
    QVERIFY(rig.ProcessUntil("silent no answer device=mute ", 1));
    rig.peer.Pause();
    std::string error;
    QVERIFY2(rig.peer.Resume(&error), error.c_str());
    // "Invalid State" from the service that does not know the client.
    QCOMPARE(rig.Result(c.Begin(CDanteController::KindSampleRate, "good")), int(VRD_ERR_DANTE_FAILED));

    c.Begin(CDanteController::KindSampleRate, "good");
    QVERIFY(rig.ProcessUntil(kConnects, 2));
    int result = 1;
    QVERIFY(c.Take(mute, &result));
    QCOMPARE(result, int(VRD_ERR_DANTE_SEND));
    QVERIFY(rig.ProcessUntil(Asked("good"), 2));
}

QTEST_GUILESS_MAIN(tst_DanteQueryClient)
#include "tst_DanteQueryClient.moc"
