// One parameter get against the switch emulator, beside the raw round trip of
// a frame that the emulator echoes without processing, on the same veth and
// measured by this same program. Needs root.

#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "ISwitchHost.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"

#include <QCoreApplication>
#include <QThread>

#include <pcap/pcap.h>
#include <poll.h>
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

// The reference: a frame out through libpcap, the emulator's echo back in
// through libpcap, opened the way the link opens its capture.
bool RawRoundTrips(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac,
                   std::vector<double> &us)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *p = pcap_create(device.constData(), error);
    if (!p)
        return false;
    pcap_set_snaplen(p, 1614);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, 50);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, 4 * 1024 * 1024);
    if (pcap_activate(p) < 0 || pcap_setnonblock(p, 1, error) < 0) {
        pcap_close(p);
        return false;
    }
    pcap_setdirection(p, PCAP_D_IN);
    const int fd = pcap_get_selectable_fd(p);
    unsigned char frame[60] = {};
    std::memcpy(frame, peerMac.constData(), 6);
    std::memcpy(frame + 6, hostMac.constData(), 6);
    frame[12] = 0x88;
    frame[13] = 0xB5;
    for (int round = 0; round < kWarmUp + kRounds; ++round) {
        std::memcpy(frame + 14, &round, sizeof round);
        const auto start = Clock::now();
        if (pcap_inject(p, frame, sizeof frame) != int(sizeof frame))
            break;
        bool back = false;
        while (!back && Clock::now() - start < std::chrono::seconds(1)) {
            struct pcap_pkthdr *h;
            const u_char *data;
            const int got = pcap_next_ex(p, &h, &data);
            if (got == 0) {
                pollfd pfd = {fd, POLLIN, 0};
                poll(&pfd, 1, 50);
                continue;
            }
            if (got < 0)
                break;
            back = h->caplen >= 18 && data[12] == 0x88 && data[13] == 0xB5
                   && std::memcmp(data + 14, &round, sizeof round) == 0;
        }
        if (!back)
            break;
        if (round >= kWarmUp)
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    pcap_close(p);
    return int(us.size()) == kRounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (geteuid() != 0) {
        std::printf("bench_switchlink: needs root (network namespace, veth pair, capture)\n");
        return 0;
    }
    NetnsVethPair pair(QStringLiteral("swb"));
    SwitchEmulatorProcess emulator;
    QString error;
    if (!pair.Create(&error) || !emulator.Start(pair, &error)) {
        std::fprintf(stderr, "bench_switchlink: %s\n", qPrintable(error));
        return 1;
    }
    emulator.Command(QStringLiteral("switches 1"));
    emulator.Command(QStringLiteral("param 1 0x0106 * * text bench-switch"));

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

        if (!RawRoundTrips(device, pair.HostMac(), pair.PeerMac(), rawUs)) {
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
    std::printf("ratio get / raw:                                   median %8.2f      p99 %8.2f   (target: at most 3)\n",
                get.median / raw.median, get.p99 / raw.p99);
    return 0;
}
