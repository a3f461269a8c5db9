#pragma once

// What the capture tests of the whole switch layer stand on: a window seam
// that keeps what the layer tells it of the capture, and a controller
// started on the test adapter with one emulated switch behind it. Needs root.

#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "FakeSwitchHost.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"

#include <QtTest>

#include <mutex>

// The window seam that keeps each capture problem the switch layer tells it.
class NoticeWindow : public FakeMainWindow
{
public:
    struct Told
    {
        CaptureProblem problem;
        QByteArray device;
        QString reason;
    };
    void ReportCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason) override
    {
        std::lock_guard<std::mutex> lock(m_toldMutex);
        m_told.append({problem, device, reason});
    }
    QList<Told> TakenSoFar() const
    {
        std::lock_guard<std::mutex> lock(m_toldMutex);
        return m_told;
    }
    int Count(CaptureProblem problem) const
    {
        int n = 0;
        for (const Told &t : TakenSoFar())
            n += t.problem == problem ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_toldMutex;
    QList<Told> m_told;
};

// The emulated switch answers its name, "stage-left", to the controller.
inline void ExpectSwitchName(CWinPcapController &controller)
{
    const QByteArray mac = SwitchEmulatorProcess::SwitchMac(1);
    char name[65] = {};
    QTRY_COMPARE_WITH_TIMEOUT(
        controller.GetSystemName(reinterpret_cast<const unsigned char *>(mac.constData()), name, sizeof name), 0,
        10000);
    QCOMPARE(QByteArray(name), QByteArray("stage-left"));
}

// The controller started on `device` of `pair` with one emulated switch
// behind it, once it has read that switch's name. Fails the test otherwise.
inline void StartOnOneSwitch(const NetnsVethPair &pair, const QByteArray &device, SwitchEmulatorProcess &emulator,
                             FakeSwitchHost &host, FakeMainWindow &window, CWinPcapController &controller)
{
    QString error;
    QVERIFY2(emulator.Start(pair, &error), qPrintable(error));
    QVERIFY(emulator.Command(QStringLiteral("switches 1")));
    QVERIFY(emulator.Command(QStringLiteral("param 1 0x0106 * * text stage-left")));
    window.SetNetworkIF(device, pair.HostMac());
    host.SetModelNo(SwitchEmulatorProcess::SwitchMac(1), 6);
    QCOMPARE(controller.OpenNetworkIF(device.constData()), 0);
    controller.Start();
    ExpectSwitchName(controller);
}
