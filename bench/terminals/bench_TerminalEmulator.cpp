// One terminal pass of every switch at the switch emulator's round trip: 8
// and 32 emulated switches of 28 ports, two end devices learned on each port,
// read through the real facade over a veth pair and reconciled by the network
// manager, against the 3 s period of the terminal threads. The emulator's
// round trip for one parameter request is measured in the same run. Needs
// root (network namespace, capture); prints why and ends otherwise.
#include "EmulatorRig.h"
#include "CNetworkManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kMaxSwitches = 32;
constexpr int kPorts = 28;
constexpr double kPeriodMs = 3000.0;

// Sequential passes, then one thread per switch as the program runs them;
// milliseconds per round of all `switches`.
void Run(CNetworkManager &manager, int switches, int rounds, double roundTripMs)
{
    std::atomic<bool> stop{false};
    std::atomic<bool> restart{false};
    QList<QByteArray> macs;
    for (int i = 1; i <= switches; ++i)
        macs.append(EmulatorRig::MakerSwitchMac(i));
    // Two passes: every terminal confirmed, the steady state.
    for (int i = 0; i < 2; ++i)
        for (const QByteArray &mac : qAsConst(macs))
            manager.UpdateTermConnectInfo(stop, restart, mac);

    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < rounds; ++r)
        for (const QByteArray &mac : qAsConst(macs))
            manager.UpdateTermConnectInfo(stop, restart, mac);
    const double sequentialMs = double(clock.nsecsElapsed()) / 1e6 / rounds;

    clock.restart();
    for (int r = 0; r < rounds; ++r) {
        std::vector<std::thread> threads;
        for (const QByteArray &mac : qAsConst(macs))
            threads.emplace_back([&, mac] { manager.UpdateTermConnectInfo(stop, restart, mac); });
        for (std::thread &t : threads)
            t.join();
    }
    const double parallelMs = double(clock.nsecsElapsed()) / 1e6 / rounds;

    QList<TermConnectInfo> terms;
    manager.GetTermConnectInfoList(terms);
    int confirmed = 0;
    for (const TermConnectInfo &t : qAsConst(terms))
        confirmed += t.GetRecognitionCnt() == 1 && macs.contains(t.GetParentMacAddr()) ? 1 : 0;
    // Per port: the speed, then the learned table (its own speed check and
    // one part of two MACs).
    const int requests = switches * kPorts * 3;
    std::printf("%2d switches x %d ports, %4d confirmed terminals, %5d requests: one pass of all, sequential "
                "%8.1f ms, one thread per switch %8.1f ms (%.3f ms a request at a round trip of %.3f ms); "
                "period %.0f ms; ratio %.4f / %.4f\n",
                switches, kPorts, confirmed, requests, sequentialMs, parallelMs, parallelMs / requests, roundTripMs,
                kPeriodMs, sequentialMs / kPeriodMs, parallelMs / kPeriodMs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (geteuid() != 0) {
        std::printf("bench_TerminalEmulator: needs root (network namespace, capture); not run\n");
        return 0;
    }
    EmulatorRig rig(QStringLiteral("tbe"));
    QString error;
    if (!rig.Start(kMaxSwitches, &error)) {
        std::printf("bench_TerminalEmulator: set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    for (int sw = 1; sw <= kMaxSwitches; ++sw) {
        rig.Emu(QStringLiteral("ports %1 %2").arg(sw).arg(kPorts));
        rig.SetText(sw, "serial-number", QStringLiteral("SN-%1").arg(sw));
        for (int port = 1; port <= kPorts; ++port) {
            rig.SetInt(sw, "status-port-speed", port, 6);
            rig.Emu(QStringLiteral("mactable %1 %2 2").arg(sw).arg(port));
        }
    }

    {
        CNetworkManager manager;
        rig.window.SetNetworkManager(&manager);
        // The passes are driven here: no terminal threads, no jobs.
        CNetworkManager::JobFactories none;
        auto nothing = [](auto &&...) -> CNetmngWorkerThread * { return nullptr; };
        none.ipAddr = nothing;
        none.vlanInfo = nothing;
        none.portInfo = nothing;
        none.termConnect = nothing;
        manager.SetJobFactories(none);
        const QList<NetworkSearchReply> replies = rig.Search(kMaxSwitches, 5000);
        for (const NetworkSearchReply &r : replies) {
            rig.info->SetModelDataInfoList(r);
            manager.UpdateNetworkInfo(&r);
        }

        // The reference: one parameter request's round trip to the emulator.
        const QByteArray first = EmulatorRig::MakerSwitchMac(1);
        const auto *raw = reinterpret_cast<const unsigned char *>(first.constData());
        constexpr int kTrips = 500;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kTrips; ++i) {
            int speed = 0;
            rig.facade->GetPortSpeed(raw, 1 + i % kPorts, &speed);
        }
        const double roundTripMs = double(clock.nsecsElapsed()) / 1e6 / kTrips;

        Run(manager, 8, 10, roundTripMs);
        Run(manager, 32, 5, roundTripMs);
        manager.EndAllThread();
        while (!manager.IsFinishAllThread())
            QThread::msleep(10);
        rig.window.SetNetworkManager(nullptr);
    }
    rig.Stop();
    return 0;
}
