// One parameter get against the switch emulator, beside the raw round trip of
// a frame that the emulator echoes without processing, on the same veth and
// measured by this same program. Needs root.

#include "BenchEmulator.h"
#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "ISwitchHost.h"
#include "NetnsVethPair.h"
#include "RawFrameEcho.h"
#include "SwitchEmulatorProcess.h"

#include <QCoreApplication>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 2000;
constexpr int kWarmUp = 200;
// What a get may cost beside the raw round trip, judged on the medians: the
// tail of either figure is the machine's more than the link's.
constexpr double kLimit = 3.0;

class BenchHost : public ISwitchHost
{
public:
    int GetModelNo(const QByteArray &) override { return 6; }
    bool IsFwUpdateRunning(const QByteArray &) override { return false; }
    void NotifyFwProgress(int) override {}
};

struct Figures
{
    double median;
    double p99;
};

Figures Summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchHasRoot("bench_switchlink"))
        return 0;
    NetnsVethPair pair(QStringLiteral("swb"));
    SwitchEmulatorProcess emulator;
    if (!StartBenchEmulator("bench_switchlink", pair, emulator))
        return 1;
    emulator.Command(QStringLiteral("switches 1"));
    emulator.Command(QStringLiteral("param 1 0x0106 * * text bench-switch"));
    // The echo is answered without a log line; the gets are answered without
    // one too, so that both figures carry the same peer.
    emulator.Command(QStringLiteral("log off"));

    FakeMainWindow window;
    const QByteArray device = pair.HostInterface().toLatin1();
    window.SetNetworkIF(device, pair.HostMac());
    BenchHost host;
    ISwitchHost::Set(&host);
    int failures = 0;
    std::vector<double> getUs, rawUs;
    {
        CWinPcapController controller;
        controller.OpenNetworkIF(device.constData());
        controller.Start();
        QThread::msleep(1500);   // the adapter watch's first pass reopens the capture

        RawFrameEcho echo;
        if (!echo.Open(device, pair.HostMac(), pair.PeerMac()) || !echo.Measure(60, kWarmUp, kRounds, rawUs)) {
            std::fprintf(stderr, "bench_switchlink: the echo did not come back\n");
            return 1;
        }
        const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
        ParamRequest request{};
        request.operation = OperationGet;
        request.parameterId = 0x0106;
        request.valueKind = ValueNull;
        for (int round = 0; round < kWarmUp + kRounds; ++round) {
            ParamResponse response{};
            const auto start = Clock::now();
            int result;
            {
                std::lock_guard<std::mutex> lock(controller.RequestLock());
                result = controller.SendParamRequest(request, response,
                                                     reinterpret_cast<const unsigned char *>(mac.constData()));
            }
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            if (result != 0 || response.octetLength != 12)
                ++failures;
            else if (round >= kWarmUp)
                getUs.push_back(us);
        }
        controller.Stop();
    }
    ISwitchHost::Set(nullptr);
    emulator.Stop();
    pair.Remove();
    if (getUs.empty()) {
        std::fprintf(stderr, "bench_switchlink: no get succeeded\n");
        return 1;
    }

    const Figures get = Summarise(getUs);
    const Figures raw = Summarise(rawUs);
    std::printf("parameter get (system-name), %zu rounds, %d failed:  median %8.1f us   p99 %8.1f us\n",
                getUs.size(), failures, get.median, get.p99);
    std::printf("raw frame round trip (echo), %zu rounds:            median %8.1f us   p99 %8.1f us\n",
                rawUs.size(), raw.median, raw.p99);
    const double ratio = get.median / raw.median;
    std::printf("ratio get / raw:                                   median %8.2f      p99 %8.2f\n", ratio,
                get.p99 / raw.p99);
    const bool met = ratio <= kLimit;
    std::printf("required: median ratio at most %.1f: %s\n", kLimit, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
