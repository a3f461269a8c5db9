// A start with a snapshot against the switch emulator: the real facade,
// model store and network manager with its monitor and terminal threads.
// With the snapshot of the unchanged network nothing differs, neither while
// the network is read for the first time nor after; a device that is really
// gone is reported once its switch was read, and the devices of a switch
// silent from the start by the loss check that would drop a switch gone
// silent. Needs root.

#include "../compare/CompareTestSupport.h"
#include "CNetworkManager.h"
#include "CoreServiceWiring.h"
#include "EmulatorRig.h"
#include "EventCode.h"
#include "TerminalTestSupport.h"
#include "TestSkip.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kLossLimit = 2;

// The 02:ee:<port>:00:<n> addresses the emulator's "mactable" generates.
QByteArray Learned(int port, int n)
{
    return QByteArray::fromHex(QStringLiteral("02ee%1%2")
                                   .arg(port, 2, 16, QLatin1Char('0'))
                                   .arg(n, 6, 16, QLatin1Char('0'))
                                   .toLatin1());
}

QString Entry(const char *what, int kind, const QByteArray &parent, const QByteArray &mac)
{
    return QStringLiteral("%1 0x%2 %3 %4").arg(QLatin1String(what)).arg(kind, 0, 16).arg(MacBytesToHex(parent),
                                                                                         MacBytesToHex(mac));
}

} // namespace

class tst_SnapshotStartEmulator : public QObject
{
    Q_OBJECT

private:
    EmulatorRig m_rig{QStringLiteral("sse")};
    QTemporaryDir m_home;
    const QByteArray m_sw1 = EmulatorRig::MakerSwitchMac(1);
    const QByteArray m_sw2 = EmulatorRig::MakerSwitchMac(2);
    const QByteArray m_sw3 = EmulatorRig::MakerSwitchMac(3);
    // Switch 1, the root, has switches 2 and 3 on ports 2 and 3; end devices
    // on switch 1's port 4, switch 2's port 5 and switch 3's port 6.
    QList<ConnectInfo> Snapshot() const
    {
        return {ConnectInfo(m_sw1, 2, m_sw2),       ConnectInfo(m_sw1, 3, m_sw3),       ConnectInfo(m_sw2, 1, m_sw1),
                ConnectInfo(m_sw3, 1, m_sw1),       ConnectInfo(m_sw1, 4, Learned(4, 0)), ConnectInfo(m_sw1, 4, Learned(4, 1)),
                ConnectInfo(m_sw2, 5, Learned(5, 0)), ConnectInfo(m_sw2, 5, Learned(5, 1)), ConnectInfo(m_sw3, 6, Learned(6, 0))};
    }
    bool Emu(const QString &command) { return m_rig.Emu(command); }

    // The comparison's cautions and history, sorted.
    static QStringList Entries(CNetworkManager &manager)
    {
        QStringList out;
        QList<NetworkCautionInfo> cautions;
        manager.GetNetowrkCautionInfo(cautions);
        for (const NetworkCautionInfo &c : qAsConst(cautions)) {
            if (c.GetKind() >= EventSnapMatchAgain && c.GetKind() <= EventSnapLack)
                out << Entry("caution", c.GetKind(), c.GetMacAddr(), c.GetSubMacAddr());
        }
        QList<NetworkEventInfo> history;
        manager.GetNetworkEventInfo(history);
        for (const NetworkEventInfo &e : qAsConst(history)) {
            if (e.GetKind() >= EventSnapMatchAgain && e.GetKind() <= EventSnapLack)
                out << Entry("history", e.GetKind(), e.GetMacAddr(), e.GetSubMacAddr());
        }
        out.sort();
        return out;
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QVERIFY(m_home.isValid());
        QString error;
        QVERIFY2(m_rig.Start(3, &error), qPrintable(error));
        m_rig.window.SetBasicSettings(2, kLossLimit, 1800);
        QVERIFY(Emu(QStringLiteral("neighbour 1 1 %1").arg(SwitchEmulatorProcess::MacText(m_rig.pair.HostMac()))));
        QVERIFY(Emu(QStringLiteral("neighbour 1 2 %1").arg(SwitchEmulatorProcess::MacText(m_sw2))));
        QVERIFY(Emu(QStringLiteral("neighbour 1 3 %1").arg(SwitchEmulatorProcess::MacText(m_sw3))));
        QVERIFY(Emu(QStringLiteral("neighbour 2 1 %1").arg(SwitchEmulatorProcess::MacText(m_sw1))));
        QVERIFY(Emu(QStringLiteral("neighbour 3 1 %1").arg(SwitchEmulatorProcess::MacText(m_sw1))));
        for (int sw = 1; sw <= 3; ++sw) {
            QVERIFY(Emu(QStringLiteral("ports %1 8").arg(sw)));
            for (int port = 1; port <= 8; ++port) {
                const bool linked = port == 1 || (sw == 1 && port <= 4) || (sw == 2 && port == 5) || (sw == 3 && port == 6);
                QVERIFY(m_rig.SetInt(sw, "status-port-speed", port, linked ? 6 : 0));
            }
        }
    }

    void cleanupTestCase()
    {
        if (m_rig.info) {
            m_rig.info->EndAllThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.info->IsFinishAllThread(), 10000);
        }
        m_rig.Stop();
    }

    void startWithSnapshot_data()
    {
        QTest::addColumn<QString>("fault");   // an emulator command before the start, or empty
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("unchanged network") << QString() << QStringList();
        QStringList absent;
        for (const char *what : {"caution", "history"})
            absent << Entry(what, EventSnapLack, m_sw2, Learned(5, 1));
        QTest::newRow("one snapshot device absent") << QStringLiteral("mactable 2 5 1") << absent;
        QStringList silent;
        for (const char *what : {"caution", "history"})
            silent << Entry(what, EventSnapLack, m_sw3, Learned(6, 0)) << Entry(what, EventSnapLack, m_sw3, m_sw1);
        QTest::newRow("a switch silent from the start") << QStringLiteral("fault 3 silent") << silent;
    }

    void startWithSnapshot()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, expected);
        expected.sort();
        QVERIFY(Emu(QStringLiteral("fault * none")));
        QVERIFY(Emu(QStringLiteral("mactable 1 4 2")));
        QVERIFY(Emu(QStringLiteral("mactable 2 5 2")));
        QVERIFY(Emu(QStringLiteral("mactable 3 6 1")));
        if (!fault.isEmpty())
            QVERIFY(Emu(fault));
        const bool silentSwitch = fault.contains(QLatin1String("silent"));

        CSnapshot snapshot;
        snapshot.SetServices(SnapshotServices());
        QCOMPARE(LoadSnapshot(snapshot, m_home.path(), Snapshot()), 0);
        CNetworkManager manager;
        m_rig.window.SetSnapshot(&snapshot);
        m_rig.window.SetNetworkManager(&manager);
        m_rig.emulator.MarkLog();
        QCOMPARE(manager.StartAllThread(), 0);

        // Read once: every device that is there confirmed. Until then, and
        // through the loss check that would drop a silent switch, nothing
        // is reported but what is so.
        const int there = silentSwitch ? 4 : expected.isEmpty() ? 5 : 4;
        const QRegularExpression search(QStringLiteral("rx search"));
        QStringList seen;
        auto watch = [&] {
            for (const QString &e : Entries(manager)) {
                if (!expected.contains(e) && !seen.contains(e))
                    seen << e;
            }
        };
        QElapsedTimer clock;
        clock.start();
        while ((ConfirmedTerminals(manager) < there || m_rig.emulator.Count(search) < kLossLimit + 2)
               && clock.elapsed() < 30000) {
            watch();
            QThread::msleep(2);
        }
        watch();
        QCOMPARE(ConfirmedTerminals(manager), there);
        QVERIFY(m_rig.emulator.Count(search) >= kLossLimit + 2);
        // The loss limit's check has run before that search went out: what
        // is missing is told by now.
        QCOMPARE(seen, QStringList());
        QCOMPARE(Entries(manager), expected);

        manager.EndAllThread();
        QTRY_VERIFY_WITH_TIMEOUT(manager.IsFinishAllThread(), 10000);
        m_rig.window.SetNetworkManager(nullptr);
        m_rig.window.SetSnapshot(nullptr);
    }
};

QTEST_GUILESS_MAIN(tst_SnapshotStartEmulator)
#include "tst_SnapshotStartEmulator.moc"
