// The real facade and the real manager against the switch emulator on a veth
// pair, with the program's own record operations and jobs: with a 2 s search
// period and a loss limit of 2, three switches appear, a muted one is dropped
// within about 6.5 s, and the window's closing sequence reaches the all-ended
// mask within 3000 ms.
// Needs root.

#include "CNetworkManager.h"
#include "DebugLines.h"
#include "EmulatorRig.h"
#include "MacAddress.h"
#include "TestSkip.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

class tst_ManagerEndToEnd : public QObject
{
    Q_OBJECT

private:
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer slows every step several times over: there the test
    // checks the path; the bounds are checked in the other builds.
    static constexpr qint64 kDropLimitMs = 12000;
    static constexpr qint64 kShutdownLimitMs = 6000;
#else
    static constexpr qint64 kDropLimitMs = 6500;
    static constexpr qint64 kShutdownLimitMs = 3000;
#endif

    EmulatorRig m_rig{QStringLiteral("nme")};

    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    static QByteArray Sw(int i) { return EmulatorRig::MakerSwitchMac(i); }
    static QString Text(const QByteArray &mac) { return MacBytesToText(mac); }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(3, &error), qPrintable(error));
    }

    void cleanupTestCase() { m_rig.Stop(); }

    void findsDropsAndShutsDown()
    {
        // PC - sw1 port 1; sw1 port 8 - sw2 port 1; sw2 port 8 - sw3 port 1.
        Emu(QStringLiteral("model 1 VRD1-16"));
        Emu(QStringLiteral("ports 1 16"));
        Emu(QStringLiteral("neighbour 1 1 %1").arg(Text(m_rig.pair.HostMac())));
        Emu(QStringLiteral("neighbour 1 8 %1").arg(Text(Sw(2))));
        Emu(QStringLiteral("neighbour 2 1 %1").arg(Text(Sw(1))));
        Emu(QStringLiteral("neighbour 2 8 %1").arg(Text(Sw(3))));
        Emu(QStringLiteral("neighbour 3 1 %1").arg(Text(Sw(2))));

        DebugLines log;
        FakeMainWindow &window = m_rig.window;
        window.SetBasicSettings(2, 2, 1800);
        CModelInfo &store = *m_rig.info;
        RigFacade *facade = m_rig.facade.get();
        auto manager = std::make_unique<CNetworkManager>();
        window.SetNetworkManager(manager.get());
        QCOMPARE(manager->StartAllThread(), 0);

        auto slaves = [&] {
            QList<SlaveConnectInfo> list;
            manager->GetSlaveConnectInfoList(list);
            QList<QByteArray> macs;
            for (const SlaveConnectInfo &s : qAsConst(list))
                macs << s.GetMacAddr();
            std::sort(macs.begin(), macs.end());
            return macs;
        };
        QTRY_COMPARE_WITH_TIMEOUT(slaves(), (QList<QByteArray>{Sw(1), Sw(2), Sw(3)}), 8000);
        // The tree as drawn: sw2 on sw1's port 8, sw3 on sw2's port 8.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QList<ConnectInfo> connects;
                manager->GetConnectInfoList(connects);
                return connects.contains(ConnectInfo(Sw(1), 8, Sw(2))) && connects.contains(ConnectInfo(Sw(2), 8, Sw(3)));
            }(),
            3000);
        // The replies reached the real store.
        QCOMPARE(store.GetModelDataInfoPortCnt(Sw(1)), 16);
        QCOMPARE(store.GetModelNo(Sw(1)), ModelNoVRD1_16);
        QCOMPARE(manager->GetVrd1SeriesStatus(), 0);

        QElapsedTimer muted;
        Emu(QStringLiteral("fault 3 silent"));
        muted.start();
        QTRY_COMPARE_WITH_TIMEOUT(slaves(), (QList<QByteArray>{Sw(1), Sw(2)}), kDropLimitMs + 2000);
        const qint64 dropped = muted.elapsed();
        qInfo("muted switch dropped after %lld ms (limit %lld ms)", dropped, kDropLimitMs);
        QVERIFY2(dropped <= kDropLimitMs, qPrintable(QString::number(dropped)));
        QCOMPARE(log.Count(QStringLiteral("Slave Lost!!! Parent:%1  Port:08  MacAddr:%2").arg(Text(Sw(2)), Text(Sw(3)))),
                 1);

        // The window's closing: every stop request first (the facade's stop
        // also ends the requests the manager's jobs still wait on), then the
        // groups are polled every 100 ms until all have ended.
        QElapsedTimer closing;
        closing.start();
        store.EndAllThread();
        manager->EndAllThread();
        facade->Stop();
        int mask = 0x1000;   // no snapshot save in this test
        while (true) {
            if (facade->AreThreadsStopped())
                mask |= 0x10;
            if (store.IsFinishAllThread())
                mask |= 0x1;
            if (manager->IsFinishAllThread())
                mask |= 0x100;
            if (mask == 0x1111 || closing.elapsed() > kShutdownLimitMs + 2000)
                break;
            QThread::msleep(100);
        }
        const qint64 ended = closing.elapsed();
        qInfo("all threads ended after %lld ms (limit %lld ms), mask 0x%04X", ended, kShutdownLimitMs, mask);
        QCOMPARE(mask, 0x1111);
        QVERIFY2(ended <= kShutdownLimitMs, qPrintable(QString::number(ended)));

        window.SetNetworkManager(nullptr);
        manager.reset();
        Emu(QStringLiteral("fault * none"));
    }
};

QTEST_GUILESS_MAIN(tst_ManagerEndToEnd)
#include "tst_ManagerEndToEnd.moc"
