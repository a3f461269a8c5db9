// What the name client asks of the ConMon service, which every Dante
// program on the PC shares. Over 60 s, 120 devices are published one after
// another (four up at a time, the oldest withdrawn) against a service that
// lists every subscription in its answers: the Subscribe requests against
// the number of devices seen (one each) and the Connects against the one
// connection needed. Then the Connects in 10 s when every Subscribe is
// refused, against those when every Connect is refused: a client that keeps
// losing its connection at the same step backs off as far as one the
// service never lets in.
#include "DanteBridgeRig.h"

#include "CDanteClient.h"

#include <QCoreApplication>

#include <cstdio>
#include <deque>

namespace {

bool Withdraw(ScriptedDnsSd &dnssd, const std::string &name)
{
    return dnssd.BrowseReply(bridge::kCmc, 0, bridge::kLan, DNSSD_OK, name)
           && dnssd.BrowseReply(bridge::kArc, 0, bridge::kLan, DNSSD_OK, name);
}

std::string Name(int i) { return "bench" + std::to_string(i); }

// The name client's Connects in `ms` against a service with `fault`.
int ConnectsUnder(const std::string &fault, int ms)
{
    ConmonServicePeer peer;
    std::string error;
    if (!peer.Start(0, &error) || peer.Command(fault) != "ok")
        return -1;
    CDanteClient client(peer.Port());
    client.AddDevice("dev1", 0);
    client.Start();
    QThread::msleep(ulong(ms));
    client.Stop();
    client.Join();
    return peer.Count("rx Connect .*name=DanteClient ");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kNames = 120, kUp = 4, kRunMs = 60000;
    bridge::Rig rig;
    if (!rig.Ok() || rig.peer.Command("subscriptions all") != "ok") {
        std::printf("set-up failed\n");
        return 1;
    }
    for (int i = 0; i < kNames; ++i)
        if (!rig.AddDevice(Name(i), uint8_t(i + 1), 1)) {
            std::printf("set-up failed\n");
            return 1;
        }
    rig.Build();
    rig.Dante().Start();
    QElapsedTimer t;
    t.start();
    std::deque<std::string> up;
    for (int i = 0; i < kNames; ++i) {
        while (t.elapsed() < qint64(i) * kRunMs / kNames)
            QThread::msleep(5);
        if (int(up.size()) == kUp) {
            Withdraw(rig.dnssd, up.front());
            up.pop_front();
        }
        if (!rig.Publish(Name(i), uint8_t(i + 1))) {
            std::printf("publishing %s failed\n", Name(i).c_str());
            return 1;
        }
        up.push_back(Name(i));
    }
    while (t.elapsed() < kRunMs)
        QThread::msleep(10);
    const int subscribes = rig.peer.Count("^rx Subscribe ");
    const int connects = rig.peer.Count("rx Connect .*name=DanteClient ");
    rig.facade->Stop();

    const bool subscribesMet = subscribes <= kNames;
    const bool connectsMet = connects == 1;
    std::printf("%-44s %7d   reference (devices seen)    %7d   ratio %.2f   limit 1.00: %s\n",
                "Subscribe requests in 60 s", subscribes, kNames, double(subscribes) / kNames,
                subscribesMet ? "met" : "MISSED");
    std::printf("%-44s %7d   reference (connections)     %7d   ratio %.2f   limit 1.00: %s\n",
                "Connect requests in 60 s", connects, 1, double(connects), connectsMet ? "met" : "MISSED");

    const int refusedSubscribe = ConnectsUnder("fault refuse-subscribe 11", 10000);
    const int refusedConnect = ConnectsUnder("fault refuse-connect 8", 10000);
    if (refusedSubscribe < 0 || refusedConnect <= 0) {
        std::printf("set-up failed\n");
        return 1;
    }
    const double ratio = double(refusedSubscribe) / refusedConnect;
    const bool backOffMet = ratio <= 1.5;
    std::printf("%-44s %7d   reference (Connect refused) %7d   ratio %.2f   limit 1.50: %s\n",
                "Connects in 10 s, every Subscribe refused", refusedSubscribe, refusedConnect, ratio,
                backOffMet ? "met" : "MISSED");
    return subscribesMet && connectsMet && backOffMet ? 0 : 1;
}
