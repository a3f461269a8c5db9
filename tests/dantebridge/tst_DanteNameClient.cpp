// The name client against a ConMon service that answers every Subscribe
// with the whole list of the client's subscriptions, as the real one does:
// many devices over time, more devices at once than that list can carry, a
// service that restarts, and one that refuses every subscription.
#include "DanteBridgeRig.h"
#include "DebugLines.h"

#include "CDanteClient.h"
#include "conmon_client.h"

#include <QtTest>

#include <algorithm>
#include <deque>
#include <regex>
#include <set>

using namespace bridge;

namespace {

bool Withdraw(ScriptedDnsSd &dnssd, const std::string &name)
{
    return dnssd.BrowseReply(kCmc, 0, kLan, DNSSD_OK, name) && dnssd.BrowseReply(kArc, 0, kLan, DNSSD_OK, name);
}

// The names the service holds subscribed for DanteClient, as it logs them.
std::set<std::string> Held(ConmonServicePeer &peer)
{
    if (peer.Command("held DanteClient") != "ok")
        return {};
    const std::vector<std::string> log = peer.Log();
    static const std::regex held("^held client=DanteClient count=\\d+ names=(.*)$");
    for (auto line = log.rbegin(); line != log.rend(); ++line) {
        std::smatch m;
        if (!std::regex_match(*line, m, held))
            continue;
        std::set<std::string> names;
        const std::string list = m[1];
        for (size_t at = 0; at < list.size();) {
            const size_t comma = std::min(list.find(',', at), list.size());
            names.insert(list.substr(at, comma - at));
            at = comma + 1;
        }
        return names;
    }
    return {};
}

// The largest number a pattern's one group takes in the log lines.
long Largest(const std::vector<std::string> &log, const std::regex &pattern)
{
    long most = 0;
    for (const std::string &line : log) {
        std::smatch m;
        if (std::regex_search(line, m, pattern))
            most = std::max(most, std::stol(m[1]));
    }
    return most;
}

// The names of the Subscribe requests in the log lines, each as often as sent.
std::multiset<std::string> SubscribedNames(const std::vector<std::string> &log)
{
    static const std::regex subscribe("^rx Subscribe .* name=(.*)$");
    std::multiset<std::string> names;
    for (const std::string &line : log) {
        std::smatch m;
        if (std::regex_match(line, m, subscribe))
            names.insert(m[1]);
    }
    return names;
}

std::string Name(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "nc%03d", i);
    return name;
}

// A service of its own for a name client without the rest of the bridge.
bool StartPeer(ConmonServicePeer &peer, const std::string &command)
{
    std::string error;
    if (!peer.Start(0, &error)) {
        qWarning("service peer: %s", error.c_str());
        return false;
    }
    return peer.Command(command) == "ok";
}

// The numbers of waiting devices the name client has told, in order.
QList<int> WaitingCounts(const DebugLines &lines)
{
    static const QRegularExpression told(
        QStringLiteral("Dante devices waiting for a ConMon subscription: (\\d+)"));
    QList<int> counts;
    for (const QString &line : lines.All()) {
        const QRegularExpressionMatch m = told.match(line);
        if (m.hasMatch())
            counts << m.captured(1).toInt();
    }
    return counts;
}

const std::regex kResponseSize("tx Response op=Subscribe .* size=(\\d+) ");
const std::regex kHeld("client=DanteClient held=(\\d+) ");

} // namespace

class tst_DanteNameClient : public QObject
{
    Q_OBJECT

private slots:
    void devicesComeAndGoAndTheServiceRestarts();
    void devicesPastTheListWaitForRoom();
    void waitingDevicesAreCountedAsTheyChange();
    void oversizedAnswerEndsTheSubscription();
    void refusedSubscriptionsBackOff();
};

// 130 devices published one after another, the oldest withdrawn so that
// never more than 20 are present: the name client stays on its one
// connection, the service never holds more of its subscriptions than
// devices are present, and after the service restarts only the devices
// present are subscribed again.
void tst_DanteNameClient::devicesComeAndGoAndTheServiceRestarts()
{
    constexpr int kDevices = 130, kPresent = 20;
    Rig rig;
    QVERIFY(rig.Ok());
    ConmonServicePeer &peer = rig.peer;
    QCOMPARE(peer.Command("subscriptions all"), std::string("ok"));
    for (int i = 0; i <= kDevices; ++i)
        QVERIFY(rig.AddDevice(Name(i), uint8_t(i + 1), 1));
    rig.Build();
    QCOMPARE(rig.Dante().Start(), 0);

    std::deque<std::string> present;
    for (int i = 0; i < kDevices; ++i) {
        if (int(present.size()) == kPresent) {
            QVERIFY(Withdraw(rig.dnssd, present.front()));
            present.pop_front();
        }
        QVERIFY(rig.Publish(Name(i), uint8_t(i + 1)));
        present.push_back(Name(i));
    }
    const std::set<std::string> expected(present.begin(), present.end());
    QVERIFY(Eventually([&] { return Held(peer) == expected; }, 30000));
    const std::vector<std::string> before = peer.Log();
    QCOMPARE(peer.Count("rx Connect .*name=DanteClient "), 1);
    QVERIFY(Largest(before, kHeld) <= kPresent);
    QVERIFY(Largest(before, kResponseSize) <= long(CONMON_CLIENT_BUFFER_SIZE));

    // The service restarts: the client finds it forgotten at its next
    // keepalive and subscribes the devices present again. One device more,
    // in the place of the oldest, then tells when that is done.
    peer.MarkLog();
    peer.Pause();
    std::string error;
    QVERIFY2(peer.Resume(&error), error.c_str());
    QVERIFY(peer.WaitFor("rx Connect .*name=DanteClient ", 1, 15000));
    QVERIFY(Eventually([&] { return Held(peer) == expected; }, 15000));
    QVERIFY(Withdraw(rig.dnssd, present.front()));
    std::multiset<std::string> again(present.begin(), present.end());
    present.pop_front();
    QVERIFY(rig.Publish(Name(kDevices), uint8_t(kDevices + 1)));
    present.push_back(Name(kDevices));
    again.insert(Name(kDevices));
    QVERIFY(Eventually([&] { return Held(peer) == std::set<std::string>(present.begin(), present.end()); }, 15000));
    const std::vector<std::string> after = peer.Log();
    QCOMPARE(SubscribedNames(after), again);
    QCOMPARE(peer.Count("rx Connect .*name=DanteClient "), 1);
    QVERIFY(Largest(after, kHeld) <= kPresent);
}

// 100 devices at once: the client holds the 96 its answers can carry, the
// first to come first; a device that leaves makes room for the one that
// waited longest, and a waiting device that leaves is never subscribed.
void tst_DanteNameClient::devicesPastTheListWaitForRoom()
{
    ConmonServicePeer peer;
    QVERIFY(StartPeer(peer, "subscriptions all"));
    CDanteClient client(peer.Port());
    std::set<std::string> expected;
    for (int i = 0; i < 100; ++i) {
        client.AddDevice(Name(i), 0);
        if (i < 96)
            expected.insert(Name(i));
    }
    client.Start();
    QVERIFY(Eventually([&] { return Held(peer) == expected; }, 20000));

    client.RemoveDevice(Name(97));   // waiting: never asked for
    client.RemoveDevice(Name(10));
    client.RemoveDevice(Name(20));
    expected.erase(Name(10));
    expected.erase(Name(20));
    expected.insert(Name(96));
    expected.insert(Name(98));
    QVERIFY(Eventually([&] { return Held(peer) == expected; }, 10000));
    client.Stop();
    client.Join();

    const std::vector<std::string> log = peer.Log();
    const std::multiset<std::string> subscribed = SubscribedNames(log);
    QCOMPARE(int(subscribed.size()), 98);
    QCOMPARE(int(subscribed.count(Name(97)) + subscribed.count(Name(99))), 0);
    QCOMPARE(peer.Count("rx Connect .*name=DanteClient "), 1);
    QCOMPARE(Largest(log, kHeld), 96L);
    QVERIFY(Largest(log, kResponseSize) <= long(CONMON_CLIENT_BUFFER_SIZE));
}

// 100 devices, then some leave and come: the debug log tells the number of
// devices left waiting each time it changes, and only then.
void tst_DanteNameClient::waitingDevicesAreCountedAsTheyChange()
{
    ConmonServicePeer peer;
    QVERIFY(StartPeer(peer, "subscriptions all"));
    DebugLines lines(DebugLines::Quiet);
    CDanteClient client(peer.Port());
    for (int i = 0; i < 100; ++i)
        client.AddDevice(Name(i), 0);
    client.Start();
    QList<int> expected{4};
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == expected; }, 20000));

    // Two subscribed devices leave: two of the waiting ones take their place.
    client.RemoveDevice(Name(10));
    client.RemoveDevice(Name(20));
    expected << 2;
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == expected; }, 10000));
    for (int i = 100; i < 103; ++i)
        client.AddDevice(Name(i), 0);
    expected << 5;
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == expected; }, 10000));
    client.RemoveDevice(Name(101));   // waiting: one fewer
    expected << 4;
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == expected; }, 10000));
    for (int i = 30; i < 34; ++i)
        client.RemoveDevice(Name(i));
    expected << 0;
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == expected; }, 10000));

    // Passes go on (a keepalive is a later pass): nothing more is told.
    peer.MarkLog();
    QVERIFY(peer.WaitFor("rx NULL ", 1, 10000));
    QCOMPARE(Held(peer).size(), size_t(96));
    client.Stop();
    client.Join();
    QCOMPARE(WaitingCounts(lines), expected);
}

// A Subscribe answer longer than the client can read: the subscription the
// service made is ended again, and the device waits.
void tst_DanteNameClient::oversizedAnswerEndsTheSubscription()
{
    ConmonServicePeer peer;
    QVERIFY(StartPeer(peer, "subscriptions all"));
    QCOMPARE(peer.Command("fault pad-subscriptions 97"), std::string("ok"));
    DebugLines lines(DebugLines::Quiet);
    CDanteClient client(peer.Port());
    client.AddDevice("big", 0);
    client.Start();
    QVERIFY(Eventually([&] { return WaitingCounts(lines) == QList<int>{1}; }, 10000));
    QCOMPARE(peer.Count("rx Unsubscribe .*name=big$"), 1);
    QCOMPARE(peer.Command("held DanteClient"), std::string("ok"));
    QCOMPARE(peer.Count("^held client=DanteClient count=0 "), 1);
    client.Stop();
    client.Join();
}

// A service that answers every Subscribe with "Invalid State" loses the
// client at the same step after each Connect. The client backs off as from
// an unanswered Connect: the pauses grow, so the eighth Connect comes no
// sooner than the first seven pauses allow (pauses of 100 ms each, as after
// a Connect that counts as good, would have it within about 1.5 s).
void tst_DanteNameClient::refusedSubscriptionsBackOff()
{
    ConmonServicePeer peer;
    QVERIFY(StartPeer(peer, "fault refuse-subscribe 11"));
    CDanteClient client(peer.Port());
    client.AddDevice("refused", 0);
    QElapsedTimer t;
    t.start();
    client.Start();
    QVERIFY(peer.WaitFor("rx Connect .*name=DanteClient ", 8, 30000));
    const qint64 elapsed = t.elapsed();
    client.Stop();
    client.Join();
    // 100 + 150 + 225 + 337 + 506 + 759 + 1139 ms of pauses at the least.
    QVERIFY2(elapsed >= 3216, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(tst_DanteNameClient)
#include "tst_DanteNameClient.moc"
