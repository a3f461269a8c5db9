// A trap sent by the switch emulator on a veth pair becomes a caution through
// the real facade (capture, receive thread, event queue) and the manager's
// monitor thread, within 600 ms of being sent. Needs root.

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "FakeMainWindow.h"
#include "MacAddress.h"
#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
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

    NetnsVethPair m_pair{QStringLiteral("nev")};
    SwitchEmulatorProcess m_emulator;
    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<CModelInfo> m_store;
    std::unique_ptr<CNetworkController> m_facade;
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
        QVERIFY2(m_pair.Create(&error), qPrintable(error));
        QVERIFY2(m_emulator.Start(m_pair, &error), qPrintable(error));
        QVERIFY(m_emulator.Command(QStringLiteral("switches 1")));

        m_window = std::make_unique<FakeMainWindow>();
        m_window->SetNetworkIF(m_pair.HostInterface().toLatin1(), m_pair.HostMac());
        m_window->SetBasicSettings(10, 3, 1800);
        m_store = std::make_unique<CModelInfo>();
        m_window->SetModelInfo(m_store.get());
        m_facade = std::make_unique<CNetworkController>();
        m_window->SetNetworkController(m_facade.get());
        QCOMPARE(m_facade->ClearSwitchData(), 0);
        QCOMPARE(m_facade->Start(), 0);
        QCOMPARE(m_facade->ChangeNetworkIF(), 0);
        QThread::msleep(300);

        m_manager = std::make_unique<CNetworkManager>();
        m_window->SetNetworkManager(m_manager.get());
        // The emulator's MACs carry no maker prefix of this build, so the
        // store would not call them switches; the kind is not under test here.
        CNetworkManager::EventModelServices services;
        services.getModelType = [](const QByteArray &mac) {
            return mac.left(3) == SwitchEmulatorProcess::SwitchMac(1).left(3) ? ModelTypeSwitch : ModelTypeUnknown;
        };
        m_manager->SetEventModelServices(services);
        // The comparison result is what lets a device's events through: the
        // switch reports the PC on its port 1, so it is the root's parent.
        QVERIFY(m_emulator.Command(QStringLiteral("neighbour 1 1 %1").arg(MacBytesToText(m_pair.HostMac()))));
        QCOMPARE(m_manager->StartAllThread(), 0);

        // The monitor thread's search finds the switch.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                QList<SlaveConnectInfo> slaves;
                m_manager->GetSlaveConnectInfoList(slaves);
                return slaves.size() == 1 && slaves.first().GetMacAddr() == SwitchEmulatorProcess::SwitchMac(1);
            }(),
            5000);
    }

    void cleanupTestCase()
    {
        if (m_manager) {
            m_manager->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_manager->IsFinishAllThread(), 3000);
        }
        if (m_facade) {
            m_facade->Stop();
            QTRY_VERIFY_WITH_TIMEOUT(m_facade->AreThreadsStopped(), 3000);
        }
        if (m_window) {
            m_window->SetNetworkManager(nullptr);
            m_window->SetNetworkController(nullptr);
            m_window->SetModelInfo(nullptr);
        }
        m_manager.reset();
        m_facade.reset();
        m_store.reset();
        m_window.reset();
        CNetworkManager::ResetClosingFlag();
        m_emulator.Stop();
        m_pair.Remove();
    }

    // Traps at several points of the monitor thread's 500 ms drain cycle:
    // each is a caution within the limit.
    void loopTrapBecomesCautionInTime()
    {
        const QByteArray sw = SwitchEmulatorProcess::SwitchMac(1);
        QList<int> expected;
        qint64 worst = 0;
        for (int port = 3; port <= 9; ++port) {
            QElapsedTimer clock;
            clock.start();
            QVERIFY(m_emulator.Command(QStringLiteral("trap 1 0 23 %1").arg(port)));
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
