// The program's switch side (real facade, network manager and model store)
// against a burst of hostile frames from the switch emulator: noise, damaged
// and cut replies, long and lying lengths, deep nesting, foreign senders and
// traps with random codes and ports, some thousands in a few seconds. It
// keeps running; afterwards a muted switch is lost within its limit, even
// with the cautions the traps raised on it, and found again when it answers.
// Needs root.

#include "CNetworkManager.h"
#include "DebugLines.h"
#include "EmulatorRig.h"
#include "MacAddress.h"
#include "TestSkip.h"

#include <QElapsedTimer>
#include <QtTest>

class tst_HostileBurst : public QObject
{
    Q_OBJECT

private:
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer slows every step several times over: the path is checked
    // there, the bound in the other builds.
    static constexpr qint64 kLossLimitMs = 14000;
#else
    // Period 2 s, limit 2: lost after two to three periods.
    static constexpr qint64 kLossLimitMs = 6500;
#endif
    EmulatorRig m_rig{QStringLiteral("hb")};

    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    static QByteArray Sw(int i) { return EmulatorRig::MakerSwitchMac(i); }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_rig.Stop(); }

    void burstThenMutedSwitchLostAndFound()
    {
        // PC - sw1 port 1; sw1 port 8 - sw2; sw2 port 8 - sw3.
        auto text = [](const QByteArray &mac) { return MacBytesToText(mac); };
        Emu(QStringLiteral("neighbour 1 1 %1").arg(text(m_rig.pair.HostMac())));
        Emu(QStringLiteral("neighbour 1 8 %1").arg(text(Sw(2))));
        Emu(QStringLiteral("neighbour 2 1 %1").arg(text(Sw(1))));
        Emu(QStringLiteral("neighbour 2 8 %1").arg(text(Sw(3))));
        Emu(QStringLiteral("neighbour 3 1 %1").arg(text(Sw(2))));
        m_rig.window.SetBasicSettings(2, 2, 1800);
        DebugLines log;
        auto manager = std::make_unique<CNetworkManager>();
        m_rig.window.SetNetworkManager(manager.get());
        QCOMPARE(manager->StartAllThread(), 0);
        auto slaves = [&] {
            QList<SlaveConnectInfo> list;
            manager->GetSlaveConnectInfoList(list);
            return list.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(slaves(), 3, 8000);

        // The burst, and a fan trap and a backup-route trap from sw3, whose
        // cautions the re-check reads back every period.
        Emu(QStringLiteral("burst 3000 18"));
        Emu(QStringLiteral("trap 3 0 22 0 0"));
        Emu(QStringLiteral("trap 3 1 24 5 3"));
        QTest::qWait(3500);   // the burst goes out 1 ms apart
        QCOMPARE(slaves(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QList<NetworkCautionInfo> cautions;
                manager->GetNetowrkCautionInfo(cautions);
                for (const NetworkCautionInfo &c : cautions) {
                    if (c.GetMacAddr() == Sw(3) && c.GetKind() == 1)
                        return true;
                }
                return false;
            }(),
            3000);

        QElapsedTimer muted;
        Emu(QStringLiteral("fault 3 silent"));
        muted.start();
        QTRY_COMPARE_WITH_TIMEOUT(slaves(), 2, kLossLimitMs + 4000);
        const qint64 lost = muted.elapsed();
        QVERIFY2(lost <= kLossLimitMs, qPrintable(QString::number(lost)));

        Emu(QStringLiteral("fault 3 none"));
        QTRY_COMPARE_WITH_TIMEOUT(slaves(), 3, 6000);

        manager->EndAllThread();
        QTRY_VERIFY_WITH_TIMEOUT(manager->IsFinishAllThread(), 8000);
        m_rig.window.SetNetworkManager(nullptr);
        manager.reset();
    }
};

QTEST_GUILESS_MAIN(tst_HostileBurst)
#include "tst_HostileBurst.moc"
