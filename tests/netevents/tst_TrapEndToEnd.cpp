// A trap sent by the switch emulator on a veth pair becomes a caution through
// the real facade (capture, receive thread, event queue) and the manager's
// monitor thread, within 600 ms of being sent. Needs root.

#include "CNetworkManager.h"
#include "EmulatorRig.h"
#include "MacAddress.h"
#include "TestSkip.h"

#include <QElapsedTimer>

#include <QtTest>

#include <memory>

class tst_TrapEndToEnd : public QObject
{
    Q_OBJECT

private:
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer slows every step several times over: there the test
    // checks the path, and the 600 ms bound is checked in the plain build.
    static constexpr qint64 kLimitMs = 5000;
#else
    static constexpr qint64 kLimitMs = 600;
#endif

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
    // each is a caution within the limit.
    void loopTrapBecomesCautionInTime()
    {
        const QByteArray sw = EmulatorRig::MakerSwitchMac(1);
        QList<int> expected;
        qint64 worst = 0;
        for (int port = 3; port <= 9; ++port) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(m_rig.Emu(QStringLiteral("trap 1 0 23 %1").arg(port)));
            while (!LoopPorts(sw).contains(port) && clock.elapsed() < 2000)
                QThread::msleep(2);
            const qint64 took = clock.elapsed();
            worst = qMax(worst, took);
            QVERIFY2(took < kLimitMs, qPrintable(QStringLiteral("port %1: %2 ms").arg(port).arg(took)));
            expected << port;
            QCOMPARE(LoopPorts(sw), expected);
            // Spread the next trap over the drain cycle.
            QThread::msleep(quint64(70 * (port - 2)));
        }
        qInfo("worst trap-to-caution time: %lld ms (limit %lld ms)", worst, kLimitMs);

        QList<NetworkEventInfo> history;
        m_manager->GetNetworkEventInfo(history);
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.last().GetKind(), 2);
        QCOMPARE(history.last().GetPortList(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TrapEndToEnd)
#include "tst_TrapEndToEnd.moc"
