// End devices learned on the emulated switch's ports, through the real
// facade, model store and network manager with its own terminal threads:
// unconfirmed after the first pass, confirmed after the second, with their
// device records; gone in the pass after the switch forgot them; and a
// snapshot saved with a fresh terminal read holds them. Needs root.

#include "EmulatorRig.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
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

} // namespace

class tst_TerminalsEmulator : public QObject
{
    Q_OBJECT

private:
    QMap<QByteArray, int> Terms()
    {
        QList<TermConnectInfo> list;
        m_manager->GetTermConnectInfoList(list);
        QMap<QByteArray, int> counts;
        for (const TermConnectInfo &t : qAsConst(list))
            counts[t.GetMacAddr() + QByteArray::number(t.GetPort())] = t.GetRecognitionCnt();
        return counts;
    }
    static QByteArray Key(const QByteArray &mac, int port) { return mac + QByteArray::number(port); }
    // The devices of the tree (the comparison list).
    QList<QByteArray> TreeDevices()
    {
        QList<CompareMatchInfo> list;
        m_manager->GetCompareMatchInfoList(list);
        QList<QByteArray> macs;
        for (const CompareMatchInfo &m : qAsConst(list))
            macs << m.GetMacAddr();
        return macs;
    }

    // One search, each reply in the store and the manager as the monitor
    // thread applies them.
    void SearchAndApply()
    {
        const QList<NetworkSearchReply> replies = m_rig.Search(2, 3000);
        QCOMPARE(replies.size(), 2);
        for (const NetworkSearchReply &r : replies) {
            m_rig.info->SetModelDataInfoList(r);
            m_manager->UpdateNetworkInfo(&r);
        }
    }

    EmulatorRig m_rig{QStringLiteral("tre")};
    QTemporaryDir m_home;
    std::unique_ptr<CNetworkManager> m_manager;
    std::unique_ptr<CSnapshot> m_snapshot;
    const QByteArray m_sw1 = EmulatorRig::MakerSwitchMac(1);
    const QByteArray m_sw2 = EmulatorRig::MakerSwitchMac(2);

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
        CSnapshot::Services s;
        CModelInfo *info = m_rig.info.get();
        CNetworkManager *manager = m_manager.get();
        s.getModelType = [info](const QByteArray &mac) { return int(info->GetModelType(mac)); };
        s.getModelDataInfoList = [info] {
            QList<ModelDataInfo> l;
            info->GetModelDataInfoList(l);
            return l;
        };
        s.getConnectInfoList = [manager] {
            QList<ConnectInfo> l;
            manager->GetConnectInfoList(l);
            return l;
        };
        s.sendNotifyRequest = [manager](int mask, const QString &reason) { manager->SendNotifyRequest(mask, reason); };
        m_snapshot->SetServices(s);
        m_rig.window.SetSnapshot(m_snapshot.get());

        // Switch 1: the PC on port 8, switch 2 on port 1, end devices on
        // ports 4 and 5; what it learned on port 1 belongs to switch 2.
        const QString host = SwitchEmulatorProcess::MacText(m_rig.pair.HostMac());
        QVERIFY(m_rig.Emu(QStringLiteral("ports 1 8")));
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 1 1 %1").arg(SwitchEmulatorProcess::MacText(m_sw2))));
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 1 8 %1").arg(host)));
        QVERIFY(m_rig.Emu(QStringLiteral("ports 2 8")));
        QVERIFY(m_rig.Emu(QStringLiteral("neighbour 2 1 %1").arg(SwitchEmulatorProcess::MacText(m_sw1))));
        for (int port = 1; port <= 8; ++port)
            QVERIFY(m_rig.SetInt(1, "status-port-speed", port, port == 1 || port == 4 || port == 5 || port == 8 ? 6 : 0));
        QVERIFY(m_rig.SetText(1, "serial-number", QStringLiteral("SN-0001")));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 1 3")));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 4 2")));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 5 1")));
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

    void learnedDevicesBecomeTerminalsAndLeave()
    {
        const QByteArray t4a = Learned(4, 0), t4b = Learned(4, 1), t5 = Learned(5, 0);
        SearchAndApply();
        // Each switch's first answer starts its terminal thread, whose first
        // pass runs at once: unconfirmed entries.
        QTRY_COMPARE_WITH_TIMEOUT(Terms().size(), 3, 3000);
        QMap<QByteArray, int> terms = Terms();
        QCOMPARE(terms.value(Key(t4a, 4), -1), 0);
        QCOMPARE(terms.value(Key(t4b, 4), -1), 0);
        QCOMPARE(terms.value(Key(t5, 5), -1), 0);
        QVERIFY(!TreeDevices().contains(t4a));   // unconfirmed: not in the tree
        // The serial number read on the way.
        ModelDetailInfo detail;
        m_rig.info->GetModelDetailInfo(m_sw1, detail);
        QCOMPARE(detail.GetSerialNo(), QStringLiteral("SN-0001"));

        // The second pass, one period later, confirms them and gives each a
        // device record.
        QTRY_VERIFY_WITH_TIMEOUT(Terms().values() == QList<int>({1, 1, 1}), 5000);
        for (const QByteArray &mac : {t4a, t4b, t5}) {
            ModelDataInfo record;
            m_rig.info->GetModelDataInfo(mac, record);
            QCOMPARE(record.GetMacAddress(), mac);
        }
        QCOMPARE(Terms().size(), 3);   // nothing from port 1, which leads to switch 2
        QTRY_VERIFY(TreeDevices().contains(t4a) && TreeDevices().contains(t4b) && TreeDevices().contains(t5));

        // The switch forgets port 4: its terminals go in the next pass; port 5 stays.
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 4 0")));
        QTRY_VERIFY_WITH_TIMEOUT(Terms().size() == 1, 5000);
        QCOMPARE(Terms().value(Key(t5, 5), -1), 1);
        QVERIFY(!TreeDevices().contains(t4a) && TreeDevices().contains(t5));
        QVERIFY(m_rig.Emu(QStringLiteral("mactable 1 4 2")));
    }

    void snapshotWithFreshTerminalReadHoldsThem()
    {
        QSignalSpy done(&m_rig.window, &FakeMainWindow::NotifySnapshotFileSaveComplete);
        QCOMPARE(m_snapshot->NotifyNetworkSnapshotSave(true), 0);
        QVERIFY(done.wait(15000));
        const QByteArray text = ReadAll(CSnapshot::GetSnapshotFilePath());
        const QByteArray sw1 = m_sw1.toHex();
        // Read fresh from the switch: port 4's devices, learned again after
        // the live list lost them, are in; nothing from port 1.
        for (const QByteArray &line : {sw1 + "_4 = " + Learned(4, 0).toHex(), sw1 + "_4 = " + Learned(4, 1).toHex(),
                                       sw1 + "_5 = " + Learned(5, 0).toHex()})
            QVERIFY2(text.contains(line), text.constData());
        QVERIFY2(!text.contains(Learned(1, 0).toHex()), text.constData());
    }
};

QTEST_GUILESS_MAIN(tst_TerminalsEmulator)
#include "tst_TerminalsEmulator.moc"
