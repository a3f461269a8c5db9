// A full read of one 28-port switch (every request function, as far as the
// capability matrix lets it onto the wire) and a 1 MiB firmware transfer,
// each beside what the same number of raw frame round trips costs on the
// same veth, measured by this same program. Then one parameter read and the
// full read through the capture helper beside the same through libpcap in
// this process, as the link was before the helper: a receive and a send
// handle, and a request that sleeps until its reply wakes it, as a request
// through the helper does too (a look for the reply would buy microseconds
// here for processor time spent at every request: bench_capturecpu measures
// that). Needs root.
//
// The machine this runs on is shared, so its load drifts within a run: each
// round measures its raw round trips right before the read or the transfer,
// and the figures are the medians over the rounds.
//
// The emulator logs every frame it takes and sends (the tests read that log),
// and it echoes the raw frames without a word. Its log is switched off once
// the warm-up read has been counted, so that both figures carry the same
// peer: what is left beside the raw round trips is this program's.

#include "BenchEmulator.h"
#include "CWinPcapController.h"
#include "CaptureLink.h"
#include "FakeMainWindow.h"
#include "ISwitchHost.h"
#include "InProcessCaptureLink.h"
#include "NetnsVethPair.h"
#include "ProcessHandOff.h"
#include "RawFrameEcho.h"
#include "SwitchEmulatorProcess.h"
#include "VlanIdInfo.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReadRounds = 25;
constexpr int kFirmwareRounds = 15;
constexpr int kImageSize = 1024 * 1024;
// What a read or a transfer may cost beside its raw round trips.
constexpr double kLimit = 1.5;
constexpr int kHelperRounds = 15;
constexpr int kParamReadsPerRound = 200;
// What a request through the helper may take beside the in-process capture.
constexpr double kHelperLimit = 1.5;

class BenchHost : public ISwitchHost
{
public:
    int GetModelNo(const QByteArray &) override { return 7; }   // KMT420-24G
    bool IsFwUpdateRunning(const QByteArray &) override { return false; }
    void NotifyFwProgress(int bytes) override { last = bytes; }
    int last = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Milliseconds that `count` round trips of a frame of `frameSize` bytes take
// when the emulator echoes it without processing, one after the other as the
// requests go; or -1.
// `medianMs` gets the median round trip times `count`, which leaves out the
// slow round trips that a loaded machine adds.
double RawRoundTripsMs(RawFrameEcho &echo, int frameSize, int count, double &medianMs)
{
    std::vector<double> us;
    if (!echo.Measure(frameSize, 20, count, us))
        return -1;
    double total = 0;
    for (double u : us)
        total += u;
    medianMs = Median(us) * count / 1000.0;
    return total / 1000.0;
}

// Every parameter a KMT420-24G answers, with 25 learned MACs on port 1 and
// one on each other port.
void LoadSwitch(SwitchEmulatorProcess &e)
{
    e.Command(QStringLiteral("switches 1"));
    e.Command(QStringLiteral("param 1 0x0106 * * text stage-left rack 2"));
    e.Command(QStringLiteral("param 1 0x0103 * * text K24-000123"));
    e.Command(QStringLiteral("param 1 0x0102 * * text 2.01.07"));
    e.Command(QStringLiteral("param 1 0x0107 * * int 1"));
    e.Command(QStringLiteral("param 1 0x010a * * int 1"));
    e.Command(QStringLiteral("param 1 0x0206 * * int 5"));
    e.Command(QStringLiteral("param 1 0x0705 * * int 123456789012"));
    e.Command(QStringLiteral("param 1 0x0706 * * int 98765432109"));
    e.Command(QStringLiteral("param 1 0x0a02 * * int 0"));
    e.Command(QStringLiteral("param 1 0x0403 * * int 1"));
    e.Command(QStringLiteral("param 1 0x0402 * * int 2"));
    e.Command(QStringLiteral("param 1 0x0404 * * int 0"));
    e.Command(QStringLiteral("param 1 0x0404 * 1 int 1"));
    e.Command(QStringLiteral("param 1 0x0401 * * int 10"));
    e.Command(QStringLiteral("mactable 1 1 25"));
    for (int port = 2; port <= 28; ++port)
        e.Command(QStringLiteral("mactable 1 %1 1").arg(port));
}

// One full read; returns the number of failed calls.
int FullRead(CWinPcapController &c, const unsigned char *mac)
{
    int failures = 0;
    auto check = [&](int result) { failures += result != 0; };
    char text[65];
    int v = 0;
    int64_t v64 = 0;
    uint8_t byte = 0;
    std::string address;
    QList<QByteArray> macs;
    QList<int> ints;
    QList<VlanIdInfo> vlans;
    check(c.GetSystemName(mac, text, sizeof text));
    check(c.GetSerialNumber(mac, text, sizeof text));
    check(c.GetFirmwareRevision(mac, text, sizeof text));
    check(c.GetEnergySaving(mac, &v));
    check(c.GetStatusFan(mac, &v));
    check(c.GetStatusFanRpm(mac, 1, &v));           // not on this model: answered locally
    check(c.GetStatusPoeTemperature(mac, &v));      // likewise
    check(c.GetApIpVlanAddress(mac, &address, 0));  // likewise
    for (int radio = 1; radio <= 2; ++radio) {
        check(c.GetAirlinkEnable(mac, radio, &byte));
        check(c.GetAirlinkBandwidth(mac, radio, &v));
    }
    for (int port = 1; port <= CWinPcapController::PortCount; ++port) {
        check(c.GetStatusPortSpeed(mac, port, &v));
        check(c.GetStatusCounterOctetRx(mac, port, &v64));
        check(c.GetStatusCounterOctetTx(mac, port, &v64));
        check(c.GetStatusRoutebackupPort(mac, port, &v));
        check(c.GetStatusMacaddressPort(mac, port, &macs));
        check(c.GetVlanPortMode(mac, port, &v));
        check(c.GetVlanAccess(mac, port, &v));
        check(c.GetVlanTrunk(mac, port, &ints));
        check(c.GetApVlanRegisterNumber(mac, port, &ints));
        check(c.GetPortVlanIdAll(mac, port, &vlans));
    }
    for (int index = 1; index <= 8; ++index)
        check(c.GetVlanId(mac, index, &v));
    return failures;
}

// Reopens the capture on the helper or in this process; the send link
// follows (a close drops it, the next send opens it anew).
void UseLink(CWinPcapController &c, const QByteArray &device, bool inProcess)
{
    SetCaptureLinkOpener(inProcess ? CaptureLinkOpener(&InProcessCaptureLink::Open) : CaptureLinkOpener());
    c.CloseNetworkIF();
    c.OpenNetworkIF(device.constData());
}

// The median of single system-name reads, in microseconds.
double ParamReadUs(CWinPcapController &c, const unsigned char *mac, int &failures)
{
    std::vector<double> us;
    char text[65];
    for (int i = 0; i < kParamReadsPerRound; ++i) {
        const auto start = Clock::now();
        failures += c.GetSystemName(mac, text, sizeof text) != 0;
        us.push_back(Ms(start) * 1000.0);
    }
    return Median(us);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!BenchHasRoot("bench_switchrequests"))
        return 0;
    NetnsVethPair pair(QStringLiteral("srb"));
    SwitchEmulatorProcess emulator;
    if (!StartBenchEmulator("bench_switchrequests", pair, emulator))
        return 1;
    LoadSwitch(emulator);

    FakeMainWindow window;
    const QByteArray device = pair.HostInterface().toLatin1();
    window.SetNetworkIF(device, pair.HostMac());
    BenchHost host;
    ISwitchHost::Set(&host);
    const QByteArray macBytes = SwitchEmulatorProcess::SwitchMac(1);
    const unsigned char *mac = reinterpret_cast<const unsigned char *>(macBytes.constData());

    std::vector<double> readMs, readRawMs, readRatio, readMedianRatio;
    std::vector<double> firmwareMs, firmwareRawMs, firmwareRatio, firmwareMedianRatio;
    double medianMs = 0;
    int readFailures = 0;
    int requestsPerRead = 0;
    int firmwareFailures = 0;
    const int blocks = kImageSize / FirmwareBlockSize;
    const int exchanges = blocks + 2;   // start, blocks, end block
    std::vector<double> paramInProcessUs, paramHelperUs, fullInProcessMs, fullHelperMs;
    int helperFailures = 0;
    {
        CWinPcapController controller;
        controller.OpenNetworkIF(device.constData());
        controller.Start();
        QThread::msleep(1500);   // the adapter watch's first pass reopens the capture
        RawFrameEcho echo;
        if (!echo.Open(device, pair.HostMac(), pair.PeerMac())) {
            std::fprintf(stderr, "bench_switchrequests: the echo capture did not open or the echo did not come back\n");
            return 1;
        }

        emulator.MarkLog();
        FullRead(controller, mac);   // warm-up, and the count of requests a read puts on the wire
        QThread::msleep(50);
        requestsPerRead = emulator.Count(QRegularExpression(QStringLiteral("^rx sw=.* pdu=8 ")));
        emulator.Command(QStringLiteral("log off"));
        for (int round = 0; round < kReadRounds; ++round) {
            const double raw = RawRoundTripsMs(echo, 60, requestsPerRead, medianMs);
            if (raw <= 0) {
                std::fprintf(stderr, "bench_switchrequests: the echo did not come back\n");
                return 1;
            }
            const auto start = Clock::now();
            readFailures += FullRead(controller, mac);
            readMs.push_back(Ms(start));
            readRawMs.push_back(raw);
            readRatio.push_back(readMs.back() / raw);
            readMedianRatio.push_back(readMs.back() / medianMs);
        }

        QByteArray image(kImageSize, Qt::Uninitialized);
        for (int i = 0; i < kImageSize; ++i)
            image[i] = char(i * 131 + (i >> 9));
        for (int round = 0; round < kFirmwareRounds; ++round) {
            const double raw = RawRoundTripsMs(echo, 14 + 560, exchanges, medianMs);
            if (raw <= 0) {
                std::fprintf(stderr, "bench_switchrequests: the echo did not come back\n");
                return 1;
            }
            const auto start = Clock::now();
            int result = controller.StartFirmwareTransfer(mac);
            if (result == 0)
                result = controller.TransferFirmwareData(
                    mac, reinterpret_cast<const unsigned char *>(image.constData()), image.size());
            firmwareMs.push_back(Ms(start));
            firmwareRawMs.push_back(raw);
            firmwareRatio.push_back(firmwareMs.back() / raw);
            firmwareMedianRatio.push_back(firmwareMs.back() / medianMs);
            firmwareFailures += result != 0 || host.last != kImageSize;
        }

        // Helper and in-process link in turns, so that a busy spell of the
        // machine falls on both.
        for (int round = 0; round < kHelperRounds; ++round) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool inProcess = (round + turn) % 2 == 0;
                UseLink(controller, device, inProcess);
                FullRead(controller, mac);   // the send link opens, the rings warm
                (inProcess ? paramInProcessUs : paramHelperUs).push_back(ParamReadUs(controller, mac, helperFailures));
                const auto start = Clock::now();
                helperFailures += FullRead(controller, mac);
                (inProcess ? fullInProcessMs : fullHelperMs).push_back(Ms(start));
            }
        }
        SetCaptureLinkOpener(CaptureLinkOpener());
        controller.Stop();
    }
    ISwitchHost::Set(nullptr);
    emulator.Stop();
    pair.Remove();
    const ProcessHandOff handOff = MeasureProcessHandOff(kParamReadsPerRound * 5, std::chrono::nanoseconds(0));

    const double read = Median(readMs);
    std::printf("full read of a 28-port switch: %d requests on the wire, %d failed calls in %d rounds\n",
                requestsPerRead, readFailures, kReadRounds);
    std::printf("  full read (median)                %9.1f ms   (%6.1f us a request)\n", read,
                requestsPerRead ? read * 1000.0 / requestsPerRead : 0.0);
    std::printf("  %d raw 60-byte round trips (median)%7.1f ms\n", requestsPerRead, Median(readRawMs));
    std::printf("  ratio read / raw (median of rounds)%8.2f   (to the median round trip: %.2f)\n",
                Median(readRatio), Median(readMedianRatio));

    const double firmware = Median(firmwareMs);
    std::printf("firmware 1 MiB: %d failed transfers in %d rounds\n", firmwareFailures, kFirmwareRounds);
    std::printf("  transfer (median)                 %9.1f ms   (%7.1f KiB/s)\n", firmware,
                firmware > 0 ? 1024.0 * 1000.0 / firmware : 0.0);
    std::printf("  %d raw 574-byte round trips (median)%6.1f ms\n", exchanges, Median(firmwareRawMs));
    std::printf("  ratio transfer / raw (median of rounds)%4.2f   (to the median round trip: %.2f)\n",
                Median(firmwareRatio), Median(firmwareMedianRatio));
    const bool readMet = Median(readRatio) <= kLimit, firmwareMet = Median(firmwareRatio) <= kLimit;
    std::printf("required: each ratio at most %.1f: read %s, transfer %s\n", kLimit, readMet ? "met" : "NOT met",
                firmwareMet ? "met" : "NOT met");

    const double paramHelper = Median(paramHelperUs), paramInProcess = Median(paramInProcessUs);
    const double fullHelper = Median(fullHelperMs), fullInProcess = Median(fullInProcessMs);
    const double paramRatio = paramHelper / paramInProcess, fullRatio = fullHelper / fullInProcess;
    std::printf("through the capture helper against libpcap in this process: %d failed calls in %d rounds\n",
                helperFailures, kHelperRounds);
    std::printf("  parameter read (median)   helper %8.1f us   in process %8.1f us   ratio %.2f\n", paramHelper,
                paramInProcess, paramRatio);
    std::printf("  full read (median)        helper %8.1f ms   in process %8.1f ms   ratio %.2f\n", fullHelper,
                fullInProcess, fullRatio);
    if (handOff.ok) {
        // A request through the helper crosses to it and back once more than
        // in process, and each crossing wakes a sleeping process.
        const double fullFloorMs = fullInProcess + requestsPerRead * handOff.medianRoundTripUs / 1000.0;
        std::printf("  floor here: a message to another process and back takes %.1f us (median), so no helper "
                    "that sleeps\n  between frames gets under ratio %.2f (parameter read) or %.2f (full read)\n",
                    handOff.medianRoundTripUs, (paramInProcess + handOff.medianRoundTripUs) / paramInProcess,
                    fullFloorMs / fullInProcess);
    }
    const bool helperMet = paramRatio <= kHelperLimit && fullRatio <= kHelperLimit && helperFailures == 0;
    std::printf("required: each helper ratio at most %.1f, no failed call: %s\n", kHelperLimit,
                helperMet ? "met" : "NOT met");
    return readMet && firmwareMet && helperMet ? 0 : 1;
}
