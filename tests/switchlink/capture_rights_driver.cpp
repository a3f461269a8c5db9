// Run by tst_CaptureRights as a user without privileges: the switch side's
// traffic (a search, a parameter read, the IP setting and a firmware
// transfer) on one adapter, through the installed capture helper it is
// given. Prints one line a step and its own CapEff; exits 0 when every step
// worked.
// Usage: capture_rights_driver ADAPTER MAC (the adapter's, in hex) HELPER
//        capture_rights_driver --helper-program: prints the helper a window
//        run as this user, from where this program lies, would start.

#include "AdapterWatchWait.h"
#include "CWinPcapController.h"
#include "CaptureHelperProgram.h"
#include "FakeMainWindow.h"
#include "FakeSwitchHost.h"
#include "SwitchEmulatorProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <chrono>
#include <cstdio>

namespace {

bool Step(const char *name, bool ok)
{
    std::printf("%s %s\n", name, ok ? "ok" : "FAILED");
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && QByteArray(argv[1]) == "--helper-program") {
        std::printf("%s\n", CaptureHelperProgram().c_str());
        return 0;
    }
    if (argc != 4)
        return 2;
    SetCaptureHelperProgramForTests(argv[3]);
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("CapEff:"))
                std::printf("%s\n", line.constData());

    const QByteArray device(argv[1]);
    FakeMainWindow window;
    window.SetNetworkIF(device, QByteArray::fromHex(argv[2]));
    FakeSwitchHost host;
    const QByteArray sw = SwitchEmulatorProcess::SwitchMac(1), ap = SwitchEmulatorProcess::SwitchMac(2);
    host.SetModelNo(sw, 6);
    host.SetModelNo(ap, 12);   // HTQ50: it has the IP setting
    CWinPcapController c;
    bool ok = Step("open", c.OpenNetworkIF(device.constData()) == 0);
    c.Start();
    ok = Step("adapter watch", WaitForAdapterWatch(c, 10000)) && ok;

    bool found = false;
    if (c.NetworkSearch() == 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!found && std::chrono::steady_clock::now() < end) {
            ManagementMessage reply{};
            found = c.GetNetworkSearchReply(reply) == VRD_SEARCH_REPLY;
            if (!found)
                QThread::msleep(10);
        }
    }
    ok = Step("search", found) && ok;
    const auto *swRaw = reinterpret_cast<const unsigned char *>(sw.constData());
    char name[65] = {};
    ok = Step("read", c.GetSystemName(swRaw, name, sizeof name) == 0 && QByteArray(name) == "rights-probe") && ok;
    ok = Step("ip", c.SetApIpVlanAddress(reinterpret_cast<const unsigned char *>(ap.constData()), "192.0.2.77",
                                         "255.255.255.0", 1, false)
                        == 0)
         && ok;
    QByteArray image(3000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    const bool firmware = c.StartFirmwareTransfer(swRaw) == 0
                          && c.TransferFirmwareData(swRaw, reinterpret_cast<const unsigned char *>(image.constData()),
                                                    image.size())
                                 == 0;
    ok = Step("firmware", firmware) && ok;
    c.Stop();
    return ok ? 0 : 1;
}
