// 200 Dante devices are published at once; the ConMon service peer answers
// for 180 of them and acknowledges the queries of the other 20 without a
// status ever following. The time until every answering device is known by
// its MACs, beside the time until the browse had resolved all 200 services,
// both from the same publication in the same run. Every answering device
// must be known within 30 s.
#include "DanteBridgeRig.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kDevices = 200;
constexpr int kSilentEvery = 10;   // 20 of the 200
constexpr int kAnswering = kDevices - kDevices / kSilentEvery;
constexpr double kLimitMs = 30000;

bool Silent(int i) { return i % kSilentEvery == 0; }

std::string Name(int i) { return "bench" + std::to_string(i); }
std::string Id(int i)
{
    char id[17];
    std::snprintf(id, sizeof id, "001dc1fffe%06x", unsigned(i + 1));
    return id;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bridge::Rig rig;
    if (!rig.Ok()) {
        std::printf("set-up failed: service peer\n");
        return 1;
    }
    for (int i = 0; i < kDevices; ++i) {
        // Interfaces from the device's own MACs: 00:1d:c1:00:<i>:<port>,
        // with the high byte folded into the fourth.
        bridge::Body status(0x0602, 0x11, 16 + 28 * 2 + 4);
        status.Be16(8, 2);
        for (int n = 0; n < 2; ++n) {
            const uint8_t mac[6] = {0x00, 0x1d, 0xc1, uint8_t(i >> 8), uint8_t(i), uint8_t(n + 1)};
            status.Be32(12 + 28 * n, 100).Be16(12 + 28 * n + 4, 1).Raw(12 + 28 * n + 6, mac, 6);
        }
        status.Be16(16 + 28 * 2, 1);
        if (rig.peer.Command("device " + Name(i) + " " + Id(i) + " 1") != "ok"
            || rig.peer.Command("status " + Name(i) + " " + status.Hex()) != "ok"
            || rig.peer.Command("status " + Name(i) + " " + bridge::Versions().Hex()) != "ok"
            || (Silent(i) && rig.peer.Command("silent " + Name(i) + " acked") != "ok")) {
            std::printf("set-up failed: device %d\n", i);
            return 1;
        }
        rig.dnssd.AnswerResolves(Name(i), bridge::kLan, Name(i) + ".local.", 4440,
                                 ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.0.2", "id=" + Id(i),
                                                     "process=1"}));
    }
    rig.Build();
    rig.Dante().Start();
    CDanteBrowse &browse = *rig.Dante().GetDanteBrowse();
    // Both browse references open before anything is published.
    if (!bridge::Eventually([&] { return rig.dnssd.Count(ScriptedDnsSd::Op::Browse) >= 2; }, 10000)) {
        std::printf("set-up failed: no browse\n");
        return 1;
    }
    QThread::msleep(200);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kDevices; ++i) {
        if (!rig.dnssd.BrowseReply(bridge::kArc, DNSSD_FLAG_ADD, bridge::kLan, DNSSD_OK, Name(i))
            || !rig.dnssd.BrowseReply(bridge::kCmc, DNSSD_FLAG_ADD, bridge::kLan, DNSSD_OK, Name(i))) {
            std::printf("set-up failed: browse reply %d\n", i);
            return 1;
        }
    }
    double resolvedMs = -1, knownMs = -1;
    static const uint8_t zero[8] = {};
    while (t.elapsed() < 2 * kLimitMs && knownMs < 0) {
        int resolved = 0, known = 0;
        for (const DanteDeviceEntry &e : browse.Devices()) {
            resolved += std::memcmp(e.deviceId, zero, 8) != 0 && (std::memcmp(e.mac, zero, 6) == 0 || e.mac[5] == 1);
            known += e.mac[5] == 1;
        }
        if (resolvedMs < 0 && resolved >= kDevices)
            resolvedMs = t.nsecsElapsed() / 1e6;
        if (known >= kAnswering)
            knownMs = t.nsecsElapsed() / 1e6;
        QThread::msleep(5);
    }
    rig.facade->Stop();
    if (knownMs < 0) {
        std::printf("%-44s not reached in %.0f ms   limit %.0f ms: MISSED\n", "180 answering of 200 known by MACs",
                    2 * kLimitMs, kLimitMs);
        return 1;
    }
    std::printf("%-44s %9.1f ms   reference (all 200 resolved) %9.1f ms   ratio %.2f   limit %.0f ms: %s\n",
                "180 answering of 200 known by MACs", knownMs, resolvedMs, resolvedMs > 0 ? knownMs / resolvedMs : 0.0,
                kLimitMs, knownMs < kLimitMs ? "met" : "MISSED");
    return knownMs < kLimitMs ? 0 : 1;
}
