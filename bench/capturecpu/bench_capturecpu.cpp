// The processor time the switch link costs with its capture in the helper
// (this process, which plays the window, and the helper together) beside the
// same with libpcap in this process, as the link was before the helper: idle
// on a small network (four switches searched as the monitor searches them,
// every 3 s with the replies taken every 500 ms) and at about 500 requests a
// second besides. The two links take turns within the run, so that a busy
// spell of the shared machine falls on both; the figures are the medians of
// the turns. Needs root.

#include "BenchEmulator.h"
#include "CWinPcapController.h"
#include "CaptureLink.h"
#include "FakeMainWindow.h"
#include "ISwitchHost.h"
#include "InProcessCaptureLink.h"
#include "NetnsVethPair.h"
#include "ProcessCpu.h"
#include "ProcessHandOff.h"
#include "SwitchEmulatorProcess.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSwitches = 4;
constexpr int kRounds = 4;
constexpr int kIdleMs = 9000;
constexpr int kLoadMs = 4000;
constexpr auto kSearchEvery = std::chrono::seconds(3);
constexpr auto kPopEvery = std::chrono::milliseconds(500);
constexpr int kRequestsPerSecond = 500;
// What the helper's link may cost beside the in-process capture.
constexpr double kLimit = 1.3;

class BenchHost : public ISwitchHost
{
public:
    int GetModelNo(const QByteArray &) override { return 6; }
    bool IsFwUpdateRunning(const QByteArray &) override { return false; }
    void NotifyFwProgress(int) override {}
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void UseLink(CWinPcapController &c, const QByteArray &device, bool inProcess)
{
    SetCaptureLinkOpener(inProcess ? CaptureLinkOpener(&InProcessCaptureLink::Open) : CaptureLinkOpener());
    c.CloseNetworkIF();
    c.OpenNetworkIF(device.constData());
}

struct Phase
{
    double cpuPercent = 0;     // this process and its helpers, of one core
    double helperPercent = 0;  // the helpers alone
    double requestsPerSecond = 0;
    int failures = 0;
};

// The monitor's searches, and with `requests` a system-name get at that
// rate, round the switches.
Phase Run(CWinPcapController &c, int ms, int requests)
{
    const QList<pid_t> helpers = HelperChildren();
    const long long own0 = OwnCpuNs(), helper0 = HelpersCpuNs(helpers);
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(ms);
    auto nextSearch = start;
    auto nextPop = start;
    auto nextRequest = start;
    const auto requestStep = requests ? std::chrono::nanoseconds(1000000000LL / requests) : std::chrono::nanoseconds(0);
    Phase phase;
    int done = 0;
    char name[65];
    while (Clock::now() < end) {
        const auto now = Clock::now();
        if (now >= nextSearch) {
            phase.failures += c.NetworkSearch() != 0;
            nextSearch += kSearchEvery;
        }
        if (now >= nextPop) {
            ManagementMessage reply{};
            while (c.GetNetworkSearchReply(reply) == VRD_SEARCH_REPLY) {
            }
            nextPop += kPopEvery;
        }
        if (requests && now >= nextRequest) {
            const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1 + done % kSwitches);
            phase.failures += c.GetSystemName(reinterpret_cast<const unsigned char *>(mac.constData()), name,
                                              sizeof name) != 0;
            ++done;
            nextRequest += requestStep;
        }
        std::this_thread::sleep_until(std::min({requests ? nextRequest : nextPop, nextPop, nextSearch}));
    }
    const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    const long long helperNs = HelpersCpuNs(helpers) - helper0;
    phase.cpuPercent = 100.0 * double(OwnCpuNs() - own0 + helperNs) / wallNs;
    phase.helperPercent = 100.0 * double(helperNs) / wallNs;
    phase.requestsPerSecond = done * 1e9 / wallNs;
    return phase;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchHasRoot("bench_capturecpu"))
        return 0;
    NetnsVethPair pair(QStringLiteral("ccb"));
    SwitchEmulatorProcess emulator;
    if (!StartBenchEmulator("bench_capturecpu", pair, emulator))
        return 1;
    emulator.Command(QStringLiteral("switches %1").arg(kSwitches));
    emulator.Command(QStringLiteral("param * 0x0106 * * text stage"));
    emulator.Command(QStringLiteral("log off"));

    FakeMainWindow window;
    const QByteArray device = pair.HostInterface().toLatin1();
    window.SetNetworkIF(device, pair.HostMac());
    BenchHost host;
    ISwitchHost::Set(&host);

    // [helper?][idle 0, load 1]
    std::vector<double> cpu[2][2], helperCpu[2][2], rate[2][2];
    int failures = 0;
    {
        CWinPcapController controller;
        controller.OpenNetworkIF(device.constData());
        controller.Start();
        QThread::msleep(1500);   // the adapter watch's first pass reopens the capture
        for (int round = 0; round < kRounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const int helper = (round + turn) % 2;
                UseLink(controller, device, helper == 0);
                Run(controller, 500, kRequestsPerSecond);   // the send link opens, the rings warm
                for (int load = 0; load < 2; ++load) {
                    const Phase p = Run(controller, load ? kLoadMs : kIdleMs, load ? kRequestsPerSecond : 0);
                    cpu[helper][load].push_back(p.cpuPercent);
                    helperCpu[helper][load].push_back(p.helperPercent);
                    rate[helper][load].push_back(p.requestsPerSecond);
                    failures += p.failures;
                }
            }
        }
        SetCaptureLinkOpener(CaptureLinkOpener());
        controller.Stop();
    }
    ISwitchHost::Set(nullptr);
    emulator.Stop();
    pair.Remove();
    const ProcessHandOff handOff =
        MeasureProcessHandOff(2 * kRequestsPerSecond, std::chrono::nanoseconds(1000000000LL / kRequestsPerSecond));

    std::printf("processor time of the link, %% of one core (median of %d turns each; %d failed calls)\n", kRounds,
                failures);
    bool met = failures == 0;
    for (int load = 0; load < 2; ++load) {
        const double helper = Median(cpu[1][load]), inProcess = Median(cpu[0][load]);
        const double ratio = inProcess > 0 ? helper / inProcess : 0.0;
        met = met && ratio <= kLimit;
        std::printf("  %-26s window+helper %6.2f %% (helper %5.2f %%)   in process %6.2f %%   ratio %.2f   %s\n",
                    load ? QByteArray::number(Median(rate[1][load]), 'f', 0).append(" requests/s").constData()
                         : "idle (a search every 3 s)",
                    helper, Median(helperCpu[1][load]), inProcess, ratio, ratio <= kLimit ? "met" : "NOT met");
    }
    if (handOff.ok) {
        // Two wake-ups of the helper a request, at the rate the load ran.
        const double floorPercent = 2.0 * handOff.childCpuUs * Median(rate[1][1]) / 1e6 * 100.0;
        const double inProcess = Median(cpu[0][1]);
        std::printf("  floor here: a process woken by a message and sending one back costs %.1f us of processor "
                    "time;\n  two a request are %.2f %% of a core, so no helper that sleeps between frames gets "
                    "under ratio %.2f at that load\n",
                    handOff.childCpuUs, floorPercent, inProcess > 0 ? (inProcess + floorPercent) / inProcess : 0.0);
    }
    std::printf("required: each ratio at most %.1f, no failed call: %s\n", kLimit, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
