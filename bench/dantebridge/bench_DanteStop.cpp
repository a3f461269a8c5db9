// How long the Dante bridge takes from Stop until AreThreadsStopped while a
// query waits for a service that never answers it, against the same stop of
// an idle bridge in the same run. The window's shutdown gives every owner
// 3 s; the bridge must be done well within 1.5 s of them.
#include "DanteBridgeRig.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

namespace {

// Builds and starts a bridge with one published device, optionally puts a
// query in flight, and times Stop until every bridge thread has ended.
double StopMs(bool queryInFlight)
{
    bridge::Rig rig;
    if (!rig.Ok() || !rig.AddDevice("dev1", 1, 2))
        return -1;
    rig.Build();
    rig.Dante().Start();
    if (!rig.Publish("dev1", 1) || !rig.WaitForMacs("dev1", 2))
        return -1;
    std::thread query;
    if (queryInFlight) {
        rig.peer.Command("fault no-ack");
        query = std::thread([&] { rig.Dante().GetDanteController()->Query(CDanteController::KindClocking, "dev1"); });
        QThread::msleep(300);
    }
    QElapsedTimer t;
    t.start();
    rig.facade->Stop();
    while (!rig.facade->AreThreadsStopped())
        QThread::msleep(1);
    const double ms = t.nsecsElapsed() / 1e6;
    if (query.joinable())
        query.join();
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double busy = 1e300, idle = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double b = StopMs(true);
        const double r = StopMs(false);
        if (b < 0 || r < 0) {
            std::printf("set-up failed\n");
            return 1;
        }
        busy = std::min(busy, b);
        idle = std::min(idle, r);
    }
    std::printf("%-40s %9.1f ms   reference (idle bridge) %9.1f ms   ratio %.2f   limit 1500 ms: %s\n",
                "stop to all stopped, query in flight", busy, idle, idle > 0 ? busy / idle : 0.0,
                busy < 1500 ? "met" : "MISSED");
    return busy < 1500 ? 0 : 1;
}
