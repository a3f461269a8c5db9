// What the model store adds to a detail pass of a 28-port switch: the pass
// through CModelInfo::GetSwDetailInfo (facade calls, flag tests, port record
// updates) against the same facade calls made bare, on the scripted facade.

#include "CModelInfo.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "NetworkSearchReply.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    // Test mode moves the QStandardPaths locations to separate test directories, so it is set
    // before the objects below are constructed.
    QStandardPaths::setTestModeEnabled(true);
    FakeMainWindow window;
    FakeNetworkController facade;
    CModelInfo info;
    window.SetNetworkController(&facade);
    window.SetModelInfo(&info);

    const QByteArray mac = QByteArray::fromHex("a4c1e0000001");
    facade.AddSwitch(mac, "KMT420-24G", "bench", 28);
    for (int port = 1; port <= 28; ++port) {
        // Speeds and counters are set once and stay the same for all passes; port 28, for example,
        // holds 28000 sent and 56000 received.
        facade.SetValue(mac, "GetPortSpeed", port, 6);
        facade.SetValue(mac, "GetPortTxTraffic", port, 1000 * port);
        facade.SetValue(mac, "GetPortRxTraffic", port, 2000 * port);
    }
    // The braces zero every field, so whatever is not filled in below reads as 0.
    NetworkSearchReply reply{};
    std::memcpy(reply.mac, mac.constData(), 6);
    std::strcpy(reply.modelName, "KMT420-24G");
    reply.portCount = 28;
    info.SetModelDataInfoList(reply);

    constexpr int kPasses = 2000;
    // Points into the buffer of `mac`, which is const and outlives both loops.
    const auto *raw = reinterpret_cast<const unsigned char *>(mac.constData());
    CModelInfo::Flag stop{false};
    CModelInfo::Flag restart{false};

    QElapsedTimer clock;
    clock.start();
    // Three calls for each of 28 ports make the 84 named in the printed text, which does not
    // follow a change here.
    for (int i = 0; i < kPasses; ++i) {
        for (int port = 1; port <= 28; ++port) {
            int speed = 0;
            int64_t tx = 0;
            int64_t rx = 0;
            facade.GetPortSpeed(raw, port, &speed);
            facade.GetPortTxTraffic(raw, port, &tx);
            facade.GetPortRxTraffic(raw, port, &rx);
        }
        // Cleared inside the timed stretch of both loops, so its cost falls on both figures.
        facade.ClearCalls();
    }
    // Nanoseconds to microseconds per pass: 200 000 000 ns in all would give 100 us.
    const double bareUs = double(clock.nsecsElapsed()) / 1000.0 / kPasses;

    clock.restart();
    for (int i = 0; i < kPasses; ++i) {
        info.GetSwDetailInfo(&stop, &restart, mac);
        facade.ClearCalls();
    }
    const double passUs = double(clock.nsecsElapsed()) / 1000.0 / kPasses;

    std::printf("detail pass of a 28-port switch through the store: %.1f us\n", passUs);
    std::printf("reference, the same 84 facade calls bare:          %.1f us\n", bareUs);
    // Undivided pass time over bare time, so 2.00 means the store doubles the cost; no limit is
    // applied.
    std::printf("ratio: %.2f\n", passUs / bareUs);
    return 0;
}
