// The capture helper's processor time under a flood of frames of other
// EtherTypes (about 100 000 a second from the far end of a veth pair, as a
// venue's audio multicast or a hostile host sends them), beside the same
// flood taken as the helper took it before its kernel filter: a capture loop
// in this benchmark that opens the adapter as the helper does, puts back a
// filter that takes every frame, and checks each frame's EtherType in user
// space as the helper did. The product has no way to leave its filter off;
// only this reference does. The two take turns within the run; the figures
// are the medians of the turns. Needs root.

#include "BenchEmulator.h"
#include "CaptureHelperLink.h"
#include "LiveCapture.h"
#include "NetnsVethPair.h"
#include "PeerFrameFlood.h"
#include "ProcessCpu.h"

#include <QCoreApplication>
#include <QThread>

#include <pcap/pcap.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 3;
constexpr int kPhaseMs = 3000;
constexpr int kFramesPerSecondEach = 50000;   // two floods
// The filtered helper may cost at most this share of the unfiltered relay.
constexpr double kLimit = 0.1;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

QByteArray ForeignFrame(const char *destination, unsigned char type0, unsigned char type1, const QByteArray &source)
{
    QByteArray frame(128, '\0');
    std::memcpy(frame.data(), destination, 6);
    std::memcpy(frame.data() + 6, source.constData(), 6);
    frame[12] = char(type0);
    frame[13] = char(type1);
    return frame;
}

// The relay's loop as it was: every frame of the adapter up from the
// kernel, its EtherType looked at here. Its own processor time, in
// nanoseconds, over `ms`; -1 when the capture did not open.
long long UnfilteredRelayNs(const QByteArray &device, int ms, long long &passed)
{
    std::string reason;
    pcap_t *capture = OpenLiveCapture(device.constData(), false, reason);
    if (!capture)
        return -1;
    static struct bpf_insn takeAll[] = {BPF_STMT(BPF_RET | BPF_K, 0x40000)};
    struct bpf_program program = {1, takeAll};
    if (pcap_setfilter(capture, &program) != 0) {
        pcap_close(capture);
        return -1;
    }
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    pollfd wait = {pcap_get_selectable_fd(capture), POLLIN, 0};
    while (Clock::now() < end) {
        if (poll(&wait, 1, 100) <= 0)
            continue;
        struct pcap_pkthdr *header = nullptr;
        const u_char *data = nullptr;
        while (pcap_next_ex(capture, &header, &data) == 1)
            passed += header->caplen >= 14 && data[12] == 0xE8 && data[13] == 0x12;
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    pcap_close(capture);
    return (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchHasRoot("bench_capturefilter"))
        return 0;
    NetnsVethPair pair(QStringLiteral("cfb"));
    QString error;
    if (!pair.Create(&error)) {
        std::fprintf(stderr, "bench_capturefilter: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray device = pair.HostInterface().toLatin1();
    PeerFrameFlood audio, other;
    if (!audio.Start(pair, ForeignFrame("\x01\x00\x5e\x45\x01\x02", 0x08, 0x00, pair.PeerMac()), kFramesPerSecondEach)
        || !other.Start(pair, ForeignFrame("\x01\x1b\x19\x00\x00\x00", 0x88, 0xF7, pair.PeerMac()),
                        kFramesPerSecondEach)) {
        std::fprintf(stderr, "bench_capturefilter: the flood did not start\n");
        return 1;
    }
    QThread::msleep(500);

    std::vector<double> helperPercent, relayPercent, floodRate;
    long long passed = 0;
    bool failed = false;
    for (int round = 0; round < kRounds && !failed; ++round) {
        for (int turn = 0; turn < 2 && !failed; ++turn) {
            const long long sent0 = audio.Sent() + other.Sent();
            const auto start = Clock::now();
            if ((round + turn) % 2 == 0) {
                std::string reason;
                std::unique_ptr<CaptureHelperLink> link =
                    CaptureHelperLink::Start(device.constData(), CaptureLink::Use::Capture, reason);
                if (!link) {
                    std::fprintf(stderr, "bench_capturefilter: %s\n", reason.c_str());
                    failed = true;
                    break;
                }
                const long long cpu0 = TaskCpuNs(link->HelperPid());
                QThread::msleep(kPhaseMs);
                helperPercent.push_back(100.0 * double(TaskCpuNs(link->HelperPid()) - cpu0) / (kPhaseMs * 1e6));
                unsigned char frame[2048];
                while (link->Read(frame, int(sizeof frame)) > 0)
                    ++passed;
            } else {
                long long ns = -1;
                std::thread relay([&] { ns = UnfilteredRelayNs(device, kPhaseMs, passed); });
                relay.join();
                failed = ns < 0;
                relayPercent.push_back(100.0 * double(ns) / (kPhaseMs * 1e6));
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            floodRate.push_back(double(audio.Sent() + other.Sent() - sent0) / seconds);
        }
    }
    audio.Stop();
    other.Stop();
    pair.Remove();
    if (failed) {
        std::fprintf(stderr, "bench_capturefilter: a capture did not open\n");
        return 1;
    }

    const double helper = Median(helperPercent), relay = Median(relayPercent);
    const double ratio = relay > 0 ? helper / relay : 0.0;
    const bool met = ratio <= kLimit && passed == 0;
    std::printf("a flood of other EtherTypes, %.0f frames/s (median of %d turns each)\n", Median(floodRate), kRounds);
    std::printf("  helper with its kernel filter %6.2f %% of a core   unfiltered relay %6.2f %%   ratio %.3f\n", helper,
                relay, ratio);
    std::printf("  management frames passed up: %lld (none were sent)\n", passed);
    std::printf("required: ratio at most %.2f, nothing passed up: %s\n", kLimit, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
