// How many frames a second the capture path takes under a flood of one
// replayed search reply of an old search, sent from the far end of a veth
// pair as fast as the far end can send (the veth's line rate here): the
// helper as it is, which passes up what its capture holds in one message,
// beside the same helper built to pass up one frame per message, as it did
// before (tess_capture_helper_one_per_message, built for this benchmark
// only). Each turn opens the helper's link and reads it as the window's
// receive thread does, each frame handed to the window's frame handling,
// which drops it as stale. The two take turns within the run; the figures
// are the medians of the turns. Needs root.

#include "BenchEmulator.h"
#include "BenchMedian.h"
#include "CWinPcapController.h"
#include "CaptureHelperLink.h"
#include "CaptureHelperProgram.h"
#include "CaptureHelperWire.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "PeerFrameFlood.h"
#include "ProcessCpu.h"
#include "SwitchEmulatorProcess.h"

#include <QCoreApplication>
#include <QThread>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr int kPhaseMs = 3000;
// More than any machine sends: the flood goes as fast as the far end can.
constexpr int kFullRate = 100000000;
// The share of the flood the batched path must take.
constexpr double kLimit = 0.9;

struct Turn
{
    double offered = 0;   // frames/s the far end sent
    double taken = 0;     // frames/s the window's side read
    double helperPercent = 0;
    double windowNsPerFrame = 0;   // the reading thread's processor time
    bool ok = false;
};

Turn Measure(const std::string &program, const QByteArray &device, const PeerFrameFlood &flood, const PeerFrameFlood &second)
{
    Turn turn;
    SetCaptureHelperProgramForTests(program.c_str());
    std::string reason;
    std::unique_ptr<CaptureHelperLink> link = CaptureHelperLink::Start(device.constData(), CaptureLink::Use::Capture, reason);
    if (!link) {
        std::fprintf(stderr, "bench_capturerate: %s: %s\n", program.c_str(), reason.c_str());
        return turn;
    }
    CWinPcapNIF nif;
    nif.SetSearchSequence(-2);   // the flood's replies are of an old search
    long long taken = 0;
    unsigned char frame[CaptureHelperWire::MaxFrame];
    // Settle: the ring and the socket fill to their steady state first.
    const auto settle = Clock::now() + std::chrono::milliseconds(300);
    pollfd wait = {link->Descriptor(), POLLIN, 0};
    bool counting = false;
    long long sent0 = 0, cpu0 = 0;
    timespec own0{}, own1{};
    Clock::time_point start, end;
    for (;;) {
        const auto now = Clock::now();
        if (!counting && now >= settle) {
            counting = true;
            taken = 0;
            sent0 = flood.Sent() + second.Sent();
            cpu0 = TaskCpuNs(link->HelperPid());
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own0);
            start = now;
            end = now + std::chrono::milliseconds(kPhaseMs);
        }
        if (counting && now >= end)
            break;
        if (poll(&wait, 1, 100) <= 0)
            continue;
        int got;
        while ((got = link->Read(frame, int(sizeof frame))) > 0) {
            nif.ProcessFrame(frame, got);
            ++taken;
        }
        if (got < 0) {
            std::fprintf(stderr, "bench_capturerate: %s\n", link->Reason().c_str());
            return turn;
        }
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &own1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double ownNs = double(own1.tv_sec - own0.tv_sec) * 1e9 + double(own1.tv_nsec - own0.tv_nsec);
    turn.windowNsPerFrame = taken > 0 ? ownNs / double(taken) : 0.0;
    turn.offered = double(flood.Sent() + second.Sent() - sent0) / seconds;
    turn.taken = double(taken) / seconds;
    turn.helperPercent = 100.0 * double(TaskCpuNs(link->HelperPid()) - cpu0) / (seconds * 1e9);
    turn.ok = true;
    return turn;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchHasRoot("bench_capturerate"))
        return 0;
    NetnsVethPair pair(QStringLiteral("crb"));
    SwitchEmulatorProcess emulator;
    if (!StartBenchEmulator("bench_capturerate", pair, emulator))
        return 1;
    emulator.Command(QStringLiteral("switches 1"));
    const QByteArray device = pair.HostInterface().toLatin1();
    FakeMainWindow window;
    window.SetNetworkIF(device, pair.HostMac());
    QByteArray replay;
    {
        CWinPcapController controller;
        if (controller.OpenNetworkIF(device.constData()) == 0 && controller.Start() == 0)
            replay = RecordSearchReply(pair, [&] { return controller.NetworkSearch() == 0; }, 5000);
        controller.Stop();
    }
    emulator.Stop();
    if (replay.isEmpty()) {
        std::fprintf(stderr, "bench_capturerate: no search reply to replay\n");
        return 1;
    }
    PeerFrameFlood flood, second;
    if (!flood.Start(pair, replay, kFullRate) || !second.Start(pair, replay, kFullRate)) {
        std::fprintf(stderr, "bench_capturerate: the flood did not start\n");
        return 1;
    }
    const std::string batched = CaptureHelperProgram();
    const std::string single = TESS_ONE_PER_MESSAGE_HELPER;
    // [one per message 0, batched 1]
    QList<double> offered[2], taken[2], share[2], helperCpu[2], windowNs[2];
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        for (int step = 0; step < 2 && !failed; ++step) {
            const int which = (round + step) % 2;
            const Turn turn = Measure(which ? batched : single, device, flood, second);
            failed = !turn.ok;
            offered[which].push_back(turn.offered);
            taken[which].push_back(turn.taken);
            share[which].push_back(turn.offered > 0 ? turn.taken / turn.offered : 0.0);
            helperCpu[which].push_back(turn.helperPercent);
            windowNs[which].push_back(turn.windowNsPerFrame);
        }
    }
    flood.Stop();
    second.Stop();
    SetCaptureHelperProgramForTests(batched.c_str());
    pair.Remove();
    if (failed)
        return 1;

    std::printf("a flood of one replayed search reply (%d bytes) at the far end's full rate (median of %d turns each)\n",
                replay.size(), kRounds);
    const char *names[2] = {"one frame per message (before)", "batched (now)"};
    for (int which = 0; which < 2; ++which)
        std::printf("  %-32s sent %8.0f frames/s   taken %8.0f frames/s (%5.1f %%)   helper %5.1f %% of a core   "
                    "window %5.0f ns a frame\n",
                    names[which], BenchMedian(offered[which]), BenchMedian(taken[which]), 100.0 * BenchMedian(share[which]),
                    BenchMedian(helperCpu[which]), BenchMedian(windowNs[which]));
    const double before = BenchMedian(taken[0]), now = BenchMedian(taken[1]);
    std::printf("  taken now against before: ratio %.2f\n", before > 0 ? now / before : 0.0);
    const bool met = BenchMedian(share[1]) >= kLimit;
    std::printf("required: the batched path takes at least %.0f %% of the frames sent: %s\n", 100 * kLimit,
                met ? "met" : "NOT met");
    return met ? 0 : 1;
}
