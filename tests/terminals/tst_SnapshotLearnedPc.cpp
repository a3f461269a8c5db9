// A network where the root switch knows the PC only as an address it learned
// on port 1, not as a neighbour of the search: the snapshot of it must hold
// every confirmed end device, compare without a difference when it is read
// again, and miss a device that was unplugged. The real facade, model store,
// network manager with its terminal threads and snapshot, against the switch
// emulator. Needs root.

#include "EmulatorRig.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "CoreServiceWiring.h"
#include "EventCode.h"
#include "TestSkip.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The 02:ee:<port>:00:<n> addresses the emulator's "mactable" generates.
QByteArray Learned(int port, int n)
{
    return QByteArray::fromHex(QStringLiteral("02ee%1%2")
                                   .arg(port, 2, 16, QLatin1Char('0'))
                                   .arg(n, 6, 16, QLatin1Char('0'))
                                   .toLatin1());
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray ConnectionSection(const QByteArray &text)
{
    const int from = text.indexOf("[CONNECTION]");
    return text.mid(from, text.indexOf("[COMMENT]") - from);
}

} // namespace

class tst_SnapshotLearnedPc : public QObject
{
    Q_OBJECT

private:
    EmulatorRig m_rig{QStringLiteral("slp")};
    QTemporaryDir m_home;
    std::unique_ptr<CNetworkManager> m_manager;
    std::unique_ptr<CSnapshot> m_snapshot;
    const QByteArray m_sw1 = EmulatorRig::MakerSwitchMac(1);
    const QByteArray m_sw2 = EmulatorRig::MakerSwitchMac(2);
    // Switch 1: ports 4 and 5; switch 2: port 3.
    const QList<QPair<QByteArray, QByteArray>> m_devices{
        {m_sw1, Learned(4, 0)}, {m_sw1, Learned(4, 1)}, {m_sw1, Learned(5, 0)},
        {m_sw2, Learned(3, 0)}, {m_sw2, Learned(3, 1)}};

    QList<CompareMatchInfo> Matches()
    {
        QList<CompareMatchInfo> list;
        m_manager->GetCompareMatchInfoList(list);
        return list;
    }
    // "parent port device status" of every comparison entry that is not OK,
    // and every caution of the comparison.
    QStringList Differences()
    {
        QStringList out;
        for (const CompareMatchInfo &m : Matches()) {
            if (m.GetStatus() != 0)
                out << QStringLiteral("%1 %2 %3 status %4")
                           .arg(QString::fromLatin1(m.GetParentMacAddr().toHex()))
                           .arg(m.GetPort())
                           .arg(QString::fromLatin1(m.GetMacAddr().toHex()))
                           .arg(m.GetStatus());
        }
        QList<NetworkCautionInfo> cautions;
        m_manager->GetNetowrkCautionInfo(cautions);
        for (const NetworkCautionInfo &c : qAsConst(cautions)) {
            if (c.GetKind() >= EventSnapPortUnmatch && c.GetKind() <= EventSnapLack)
                out << QStringLiteral("caution 0x%1 %2")
                           .arg(c.GetKind(), 0, 16)
                           .arg(QString::fromLatin1(c.GetSubMacAddr().toHex()));
        }
        return out;
    }
    bool AllConfirmed()
    {
        QList<TermConnectInfo> list;
        m_manager->GetTermConnectInfoList(list);
        int confirmed = 0;
        for (const TermConnectInfo &t : qAsConst(list))
            confirmed += t.GetRecognitionCnt() == 1;
        // The devices and the PC.
        return list.size() == m_devices.size() + 1 && confirmed == list.size();
    }
    bool HasLackCaution(const QByteArray &mac)
    {
        QList<NetworkCautionInfo> cautions;
        m_manager->GetNetowrkCautionInfo(cautions);
        for (const NetworkCautionInfo &c : qAsConst(cautions)) {
            if (c.GetKind() == EventSnapLack && c.GetSubMacAddr() == mac)
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        qputenv("XDG_DATA_HOME", m_home.path().toLocal8Bit());
        QString error;
        QVERIFY2(m_rig.Start(2, &error), qPrintable(error));
        QDir().mkpath(QFileInfo(CSnapshot::GetSnapshotFilePath()).absolutePath());
        m_manager = std::make_unique<CNetworkManager>();
        m_rig.window.SetNetworkManager(m_manager.get());
        m_snapshot = std::make_unique<CSnapshot>();
        // The wiring the window gives it.
        m_snapshot->SetServices(SnapshotServices());
        m_rig.window.SetSnapshot(m_snapshot.get());

        // Switch 1, the root: the PC learned on port 1 (no neighbour there),
        // switch 2 on port 2; switch 2 hangs on it with its port 1.
        QVERIFY(m_rig.Emu(QStringLiteral("ports 1 8")));
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 1 2 %1").arg(SwitchEmulatorProcess::MacText(m_sw2))));
        QVERIFY(m_rig.Emu(QStringLiteral("ports 2 8")));
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 2 1 %1").arg(SwitchEmulatorProcess::MacText(m_sw1))));
        for (int port = 1; port <= 8; ++port) {
            QVERIFY(m_rig.SetInt(1, "status-port-speed", port, port == 1 || port == 2 || port == 4 || port == 5 ? 6 : 0));
            QVERIFY(m_rig.SetInt(2, "status-port-speed", port, port == 1 || port == 3 ? 6 : 0));
        }
        QVERIFY(m_rig.Emu(QStringLiteral("parts 1 0x0304 1 * %1").arg(QString::fromLatin1(m_rig.pair.HostMac().toHex()))));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 4 2")));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 5 1")));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 2 3 2")));
    }

    void cleanupTestCase()
    {
        if (m_manager) {
            m_rig.info->EndAllThread();
            m_manager->EndAllThread();
            m_snapshot->EndSnapshotSaveThread();
            QTRY_VERIFY_WITH_TIMEOUT(m_rig.info->IsFinishAllThread() && m_manager->IsFinishAllThread()
                                         && m_snapshot->IsFinishAllThread(),
                                     5000);
            m_rig.window.SetSnapshot(nullptr);
            m_snapshot.reset();
            m_rig.window.SetNetworkManager(nullptr);
            m_manager.reset();
        }
        m_rig.Stop();
    }

    void snapshotHoldsTheEndDevices()
    {
        const QList<NetworkSearchReply> replies = m_rig.Search(2, 3000);
        QCOMPARE(replies.size(), 2);
        for (const NetworkSearchReply &r : replies) {
            m_rig.info->SetModelDataInfoList(r);
            m_manager->UpdateNetworkInfo(&r);
        }
        QTRY_VERIFY_WITH_TIMEOUT(AllConfirmed(), 10000);
        // The tree is drawn from the PC: it is in the comparison.
        const QByteArray pc = m_rig.pair.HostMac();
        const QList<CompareMatchInfo> tree = Matches();
        QVERIFY(std::any_of(tree.cbegin(), tree.cend(), [&](const CompareMatchInfo &m) { return m.GetMacAddr() == pc; }));

        QSignalSpy done(&m_rig.window, &FakeMainWindow::NotifySnapshotFileSaveComplete);
        QCOMPARE(m_snapshot->NotifyNetworkSnapshotSave(false), 0);
        QCOMPARE(done.count(), 1);
        const QByteArray text = ConnectionSection(ReadAll(CSnapshot::GetSnapshotFilePath()));
        const QByteArray sw1 = m_sw1.toHex(), sw2 = m_sw2.toHex();
        for (const QByteArray &line : {sw1 + "_2 = " + sw2, sw2 + "_1 = " + sw1})
            QVERIFY2(text.contains(line), text.constData());
        for (const auto &d : m_devices)
            QVERIFY2(text.contains(d.first.toHex() + "_" + QByteArray::number(d.second.at(2)) + " = " + d.second.toHex()),
                     text.constData());
        QVERIFY2(!text.contains(pc.toHex()), text.constData());
        // Compared with the file just written: nothing differs, nothing is new.
        QCOMPARE(Differences(), QStringList());
    }

    void reopenedOnTheSameNetworkShowsNoDifference()
    {
        QCOMPARE(m_snapshot->NotifyOpenClicked(), 0);
        QCOMPARE(m_snapshot->GetSnapConnectInfoList().size(), 2 + m_devices.size());
        QCOMPARE(Differences(), QStringList());
    }

    void unpluggedDeviceIsMissed()
    {
        const QByteArray gone = Learned(5, 0);
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 5 0")));
        QTRY_VERIFY_WITH_TIMEOUT(HasLackCaution(gone), 10000);
        QCOMPARE(Differences(), QStringList({QStringLiteral("%1 5 %2 status 4")
                                                 .arg(QString::fromLatin1(m_sw1.toHex()), QString::fromLatin1(gone.toHex())),
                                             QStringLiteral("caution 0x1b %1").arg(QString::fromLatin1(gone.toHex()))}));
    }
};

QTEST_GUILESS_MAIN(tst_SnapshotLearnedPc)
#include "tst_SnapshotLearnedPc.moc"
