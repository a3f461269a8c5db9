// A trap sent by the switch emulator on a veth pair becomes a caution through
// the real facade (capture, receive thread, event queue) and the manager's
// monitor thread, by the first drain of the event queue after it came in.
// Needs root.

#include "CNetworkManager.h"
#include "CNetworkMonitorThread.h"
#include "EmulatorRig.h"
#include "MacAddress.h"
#include "TestSkip.h"

#include <QtTest>

#include <memory>

class tst_TrapEndToEnd : public QObject
{
    Q_OBJECT

private:
    EmulatorRig m_rig{QStringLiteral("nev")};
    std::unique_ptr<CNetworkManager> m_manager;

    QList<int> LoopPorts(const QByteArray &mac)
    {
        QList<NetworkCautionInfo> cautions;
        m_manager->GetNetowrkCautionInfo(cautions);
        for (const NetworkCautionInfo &c : qAsConst(cautions)) {
            if (c.GetKind() == 2 && c.GetMacAddr() == mac)
                return c.GetPortList();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(1, &error), qPrintable(error));
        m_rig.window.SetBasicSettings(10, 3, 1800);

        m_manager = std::make_unique<CNetworkManager>();
        m_rig.window.SetNetworkManager(m_manager.get());
        // The kind is not under test here: the emulated switch is one.
        CNetworkManager::EventModelServices services;
        services.getModelType = [](const QByteArray &mac) {
            return mac == EmulatorRig::MakerSwitchMac(1) ? ModelTypeSwitch : ModelTypeUnknown;
        };
        m_manager->SetEventModelServices(services);
        // The comparison result is what lets a device's events through: the
        // switch reports the PC on its port 1, so it is the root's parent.
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 1 1 %1").arg(MacBytesToText(m_rig.pair.HostMac()))));
        QCOMPARE(m_manager->StartAllThread(), 0);

        // The monitor thread's search finds the switch.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                QList<SlaveConnectInfo> slaves;
                m_manager->GetSlaveConnectInfoList(slaves);
                return slaves.size() == 1 && slaves.first().GetMacAddr() == EmulatorRig::MakerSwitchMac(1);
            }(),
            5000);
    }

    void cleanupTestCase()
    {
        if (m_manager) {
            m_manager->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->IsFinishAllThread(), 3000);
        }
        if (m_rig.facade) {
            m_rig.facade->Stop();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.facade->AreThreadsStopped(), 3000);
        }
        m_rig.window.SetNetworkManager(nullptr);
        m_manager.reset();
        m_rig.Stop();
    }

    // Traps at several points of the monitor thread's 500 ms drain cycle:
    // each is a caution once the first drain that began after the trap came
    // into the event queue has ended. Counted in drains, not milliseconds, so
    // a loaded machine that runs the drains late cannot fail it; a trap left
    // for the period's end would.
    void loopTrapBecomesCautionInTime()
    {
        const QByteArray sw = EmulatorRig::MakerSwitchMac(1);
        QList<int> expected;
        for (int port = 3; port <= 9; ++port) {
            const int appended = m_rig.facade->AppendedEventsForTest();
            QVERIFY(m_rig.Emu(QStringLiteral("trap 1 0 23 %1").arg(port)));
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.facade->AppendedEventsForTest() > appended, 10000);
            // The drain under way now may have read the queue before the trap
            // came; the one after it cannot have.
            const int drains = CNetworkMonitorThread::DrainsEndedForTest();
            QTRY_VERIFY_WITH_TIMEOUT(CNetworkMonitorThread::DrainsEndedForTest() >= drains + 2, 10000);
            QVERIFY2(LoopPorts(sw).contains(port), qPrintable(QStringLiteral("port %1").arg(port)));
            expected << port;
            QCOMPARE(LoopPorts(sw), expected);
            // Spread the next trap over the drain cycle.
            QThread::msleep(quint64(70 * (port - 2)));
        }

        QList<NetworkEventInfo> history;
        m_manager->GetNetworkEventInfo(history);
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.last().GetKind(), 2);
        QCOMPARE(history.last().GetPortList(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TrapEndToEnd)
#include "tst_TrapEndToEnd.moc"
