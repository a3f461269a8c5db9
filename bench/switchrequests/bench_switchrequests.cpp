// A full read of one 28-port switch (every request function, as far as the
// capability matrix lets it onto the wire) and a 1 MiB firmware transfer,
// each beside what the same number of raw frame round trips costs on the
// same veth, measured by this same program. Needs root.

#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "ISwitchHost.h"
#include "NetnsVethPair.h"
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
constexpr int kEchoRounds = 1000;
constexpr int kReadRounds = 5;
constexpr int kImageSize = 1024 * 1024;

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

// Median round trip in microseconds of a frame of `frameSize` bytes that the
// emulator echoes without processing, or -1.
double RawRoundTripUs(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac, int frameSize)
{
    std::vector<double> us;
    return MeasureRawEcho(device, hostMac, peerMac, frameSize, 100, kEchoRounds, us) ? Median(us) : -1;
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (geteuid() != 0) {
        std::printf("bench_switchrequests: needs root (network namespace, veth pair, capture)\n");
        return 0;
    }
    NetnsVethPair pair(QStringLiteral("srb"));
    SwitchEmulatorProcess emulator;
    QString error;
    if (!pair.Create(&error) || !emulator.Start(pair, &error)) {
        std::fprintf(stderr, "bench_switchrequests: %s\n", qPrintable(error));
        return 1;
    }
    LoadSwitch(emulator);

    FakeMainWindow window;
    const QByteArray device = pair.HostInterface().toLatin1();
    window.SetNetworkIF(device, pair.HostMac());
    BenchHost host;
    ISwitchHost::Set(&host);
    const QByteArray macBytes = SwitchEmulatorProcess::SwitchMac(1);
    const unsigned char *mac = reinterpret_cast<const unsigned char *>(macBytes.constData());

    std::vector<double> readMs;
    int readFailures = 0;
    int requestsPerRead = 0;
    double firmwareMs = -1;
    int firmwareResult = -1;
    const int blocks = kImageSize / FirmwareBlockSize;
    double rawSmallUs = -1, rawBlockUs = -1;
    {
        CWinPcapController controller;
        controller.OpenNetworkIF(device.constData());
        controller.Start();
        QThread::msleep(1500);   // the adapter watch's first pass reopens the capture

        rawSmallUs = RawRoundTripUs(device, pair.HostMac(), pair.PeerMac(), 60);
        rawBlockUs = RawRoundTripUs(device, pair.HostMac(), pair.PeerMac(), 14 + 560);
        if (rawSmallUs < 0 || rawBlockUs < 0) {
            std::fprintf(stderr, "bench_switchrequests: the echo did not come back\n");
            return 1;
        }

        FullRead(controller, mac);   // warm-up
        emulator.MarkLog();
        for (int round = 0; round < kReadRounds; ++round) {
            const auto start = Clock::now();
            readFailures += FullRead(controller, mac);
            readMs.push_back(Ms(start));
        }
        QThread::msleep(50);
        requestsPerRead = emulator.Count(QRegularExpression(QStringLiteral("^rx sw=.* pdu=8 "))) / kReadRounds;

        QByteArray image(kImageSize, Qt::Uninitialized);
        for (int i = 0; i < kImageSize; ++i)
            image[i] = char(i * 131 + (i >> 9));
        const auto start = Clock::now();
        if (controller.StartFirmwareTransfer(mac) == 0)
            firmwareResult = controller.TransferFirmwareData(
                mac, reinterpret_cast<const unsigned char *>(image.constData()), image.size());
        firmwareMs = Ms(start);
        controller.Stop();
    }
    ISwitchHost::Set(nullptr);
    emulator.Stop();
    pair.Remove();

    const double read = Median(readMs);
    const double readReference = requestsPerRead * rawSmallUs / 1000.0;
    std::printf("full read of a 28-port switch: %d requests on the wire, %d failed calls in %d rounds\n",
                requestsPerRead, readFailures, kReadRounds);
    std::printf("  full read (median)             %9.1f ms   (%6.1f us a request)\n", read,
                requestsPerRead ? read * 1000.0 / requestsPerRead : 0.0);
    std::printf("  raw round trip, 60-byte frame  %9.1f us   x %d = %8.1f ms\n", rawSmallUs, requestsPerRead,
                readReference);
    std::printf("  ratio read / raw               %9.2f\n", readReference > 0 ? read / readReference : 0.0);

    const int exchanges = blocks + 2;   // start, blocks, end block
    const double fwReference = exchanges * rawBlockUs / 1000.0;
    std::printf("firmware 1 MiB: result %d, last progress %d\n", firmwareResult, host.last);
    std::printf("  transfer                       %9.1f ms   (%7.1f KiB/s)\n", firmwareMs,
                firmwareMs > 0 ? 1024.0 * 1000.0 / firmwareMs : 0.0);
    std::printf("  raw round trip, 574-byte frame %9.1f us   x %d = %8.1f ms\n", rawBlockUs, exchanges, fwReference);
    std::printf("  ratio transfer / raw           %9.2f\n", fwReference > 0 ? firmwareMs / fwReference : 0.0);
    return 0;
}
