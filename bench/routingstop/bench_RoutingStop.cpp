// How long the facade takes to shut down (Stop, every device-access thread
// ended, every caller's read returned, the destructor done) while flow and
// latency reads wait on a device that never answers, a flow request waits in
// the routing monitor's list and a status query waits for a service that
// never acknowledges it; against the same shutdown of an idle facade in the
// same run. The window gives every owner 3 s; the facade must be done well
// within 1.5 s of them.
#include "DanteDevicePeer.h"
#include "RoutingModels.h"

#include "DanteBridgeRig.h"
#include "aud_interface.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

uint32_t LoopbackIndex()
{
    aud_interface lo;
    return aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
}

double ShutdownMs(bool busy)
{
    bridge::Rig rig;
    if (!rig.Ok() || !rig.AddDevice("devA", 1, 2))
        return -1;
    rig.Build();
    rig.facade->Start();
    if (!rig.Publish("devA", 1) || !rig.WaitForMacs("devA", 2))
        return -1;
    DanteDevicePeer device(routing::StageA());
    if (!device.Start(0x7F000001u, 0, nullptr))
        return -1;
    rig.dnssd.AnswerResolves("devA", LoopbackIndex(), "devA.local.", device.Port(),
                             ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));

    std::atomic<bool> done{false};
    std::atomic<int> inFlight{0};
    std::vector<std::thread> callers;
    if (busy) {
        device.SetFault(0x1000, DanteDeviceModel::Fault::Silence);
        rig.peer.Command("fault no-ack");
        rig.Dante().GetDanteRouting()->AddRequest("devA", RoutingReceiveFlows);
        for (int i = 0; i < 4; ++i) {
            callers.emplace_back([&, i] {
                const std::vector<uint8_t> mac = bridge::Mac(1, uint8_t(1 + i % 2));
                int32_t w[4];
                while (!done) {
                    ++inFlight;
                    if (i == 0)
                        rig.facade->GetDanteInputFlow(mac.data(), &w[0], &w[1], &w[2], &w[3]);
                    else if (i == 1)
                        rig.facade->GetDanteOutputFlow(mac.data(), &w[0], &w[1], &w[2], &w[3]);
                    else if (i == 2)
                        rig.facade->GetDanteLatency(mac.data(), &w[0]);
                    else
                        rig.facade->GetDanteSampleRate(mac.data(), &w[0]);
                    --inFlight;
                    QThread::msleep(1);
                }
            });
        }
        QThread::msleep(800);
    }
    QElapsedTimer t;
    t.start();
    rig.facade->Stop();
    while (!rig.facade->AreThreadsStopped() || inFlight > 0)
        QThread::msleep(1);
    done = true;
    for (std::thread &c : callers)
        c.join();
    rig.facade.reset();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    double busy = 0, idle = 1e300;
    for (int i = 0; i < 3; ++i) {
        const double b = ShutdownMs(true);
        const double r = ShutdownMs(false);
        if (b < 0 || r < 0) {
            std::printf("set-up failed\n");
            return 1;
        }
        // The worst busy run counts: a shutdown must make it every time.
        busy = std::max(busy, b);
        idle = std::min(idle, r);
    }
    std::printf("%-44s %9.1f ms   reference (idle facade) %9.1f ms   ratio %.2f   limit 1500 ms: %s\n",
                "shutdown, Dante reads and a query in flight", busy, idle, idle > 0 ? busy / idle : 0.0,
                busy < 1500 ? "met" : "MISSED");
    return busy < 1500 ? 0 : 1;
}
