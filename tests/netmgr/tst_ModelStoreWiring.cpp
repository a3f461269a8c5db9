// The wiring the window and these tests share reaches the real model store:
// search replies, neighbours, vanished ports, the loop state and the SFP
// states of traps, and the devices of a snapshot read, end up in the device
// records.
#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "CompareMatchInfo.h"
#include "CoreServiceWiring.h"
#include "FakeMainWindow.h"
#include "NetmgrTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray MakerSwitch(int n)
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + QByteArray::number(0x200000 + n, 16).right(6));
}

struct PortState
{
    bool present = false;
    bool loop = false;
    int sfpRx = -1;
    int sfpTx = -1;
};

} // namespace

class tst_ModelStoreWiring : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    // The window with a real store, manager and snapshot, wired as the window
    // wires them; the manager's own defaults are emptied first, so only the
    // wiring can make a record.
    struct Fixture
    {
        FakeMainWindow window;
        CModelInfo store;
        JobRecorder jobs;
        CNetworkManager manager;
        CSnapshot snapshot;
        Fixture()
        {
            window.SetModelInfo(&store);
            window.SetNetworkManager(&manager);
            window.SetSnapshot(&snapshot);
            manager.SetModelServices({});
            manager.SetEventModelServices({});
            WireCoreServices(manager, snapshot);
            manager.SetJobFactories(jobs.Factories());
        }
        ~Fixture()
        {
            manager.EndAllThread();
            QTRY_VERIFY(manager.IsFinishAllThread());
        }
        ModelDataInfo Record(const QByteArray &mac)
        {
            ModelDataInfo info;
            store.GetModelDataInfo(mac, info);
            return info;
        }
        // A record, named or not (the device list reader gives named ones).
        bool HasRecord(const QByteArray &mac) { return Record(mac).GetMacAddress() == mac; }
        PortState Port(const QByteArray &mac, int port)
        {
            QList<ModelPortInfo> ports;
            store.GetModelPortInfo(mac, ports);
            PortState s;
            for (const ModelPortInfo &p : qAsConst(ports))
                if (p.GetPortNo() == port)
                    s = {true, p.GetLoop(), p.GetSfpRxStatus(), p.GetSfpTxStatus()};
            return s;
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
        QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    }

    // A field left empty switches its operation off without a word: the lost
    // devices' Dante state, the loop marks and the snapshot's records all
    // went missing that way once.
    void wiringLeavesNoOperationOut()
    {
        const CNetworkManager::ModelServices model = StoreModelServices();
        QVERIFY(model.setModelDataInfoListReply && model.setModelDataInfoListConnect && model.delModelPortInfo
                && model.getModelDataInfoPortCnt && model.clearDanteInfo && model.updateModelDataInfoLoopStatus);
        const CNetworkManager::EventModelServices events = StoreEventModelServices();
        QVERIFY(events.getModelType && events.setSfpRecvPortStatus && events.setSfpSendPortStatus);
        const CSnapshot::Services snap = SnapshotServices();
        QVERIFY(snap.getModelType && snap.getModelDataInfoList && snap.setModelDataInfoList
                && snap.setModelDataModelName && snap.setModelDataSystemName && snap.setDanteDeviceName
                && snap.initLabelSettingData && snap.getConnectInfoList && snap.getTermConnectInfoList
                && snap.sendNotifyRequest);
    }

    void searchRepliesAndNeighboursBecomeRecords()
    {
        Fixture f;
        const QByteArray sw = MakerSwitch(1);
        NetworkSearchReply reply = MakeReply(sw, "KMT420-8G", {{2, Mac(2)}, {5, Mac(5)}}, 8);
        std::strncpy(reply.systemName, "stage left", 64);
        QCOMPARE(f.manager.UpdateNetworkInfo(&reply), 1);

        const ModelDataInfo record = f.Record(sw);
        QCOMPARE(record.GetModelName(), QStringLiteral("KMT420-8G"));
        QCOMPARE(record.GetSystemName(), QStringLiteral("stage left"));
        QCOMPARE(f.store.GetModelDataInfoPortCnt(sw), 8);
        QCOMPARE(f.store.GetModelType(sw), ModelTypeSwitch);
        // Both neighbours got a record of their own, with an update time.
        QVERIFY(f.HasRecord(Mac(2)));
        QVERIFY(f.HasRecord(Mac(5)));
        QVERIFY(f.Record(Mac(5)).GetUpdateTime().isValid());
        // The VLAN job of the new switch is sized by the store's port count.
        QVERIFY2(f.jobs.Calls().contains(QStringLiteral("vlan %1 8").arg(QString::fromLatin1(sw.toHex()))),
                 qPrintable(f.jobs.Calls().join(',')));

        // Port 5 had a port record; when its neighbour goes, the record goes.
        f.store.SetModelPortInfo(sw, 5, 4, 100, 200);
        f.store.SetModelPortInfo(sw, 2, 4, 100, 200);
        QVERIFY(f.Port(sw, 5).present);
        const NetworkSearchReply without5 = MakeReply(sw, "KMT420-8G", {{2, Mac(2)}}, 8);
        QCOMPARE(f.manager.UpdateNetworkInfo(&without5), 1);
        QVERIFY(!f.Port(sw, 5).present);
        QVERIFY(f.Port(sw, 2).present);
    }

    void trapsSetTheLoopAndSfpStatesOfPorts()
    {
        Fixture f;
        const QByteArray sw = MakerSwitch(3);
        const NetworkSearchReply reply = MakeReply(sw, "KMT420-8PoE", {{1, Mac(9)}}, 8);
        f.manager.UpdateNetworkInfo(&reply);
        // The device filter reads the comparison result.
        f.manager.SetCompareMatchInfoListForTest({CompareMatchInfo(QByteArray::fromHex("020000000001"), 1, sw, 0)});
        f.window.SetSelectMACAddress(sw);
        QSignalSpy portUpdates(&f.window, SIGNAL(NotifyConnectPortInfoUpdate()));

        // A loop trap on a port without a port record creates it, looped.
        EventData none{};
        QVERIFY(f.manager.UpdateEventInfo(sw, 2, 6, 0, none) & 2);
        QCOMPARE(f.Port(sw, 6).present, true);
        QCOMPARE(f.Port(sw, 6).loop, true);
        QCOMPARE(portUpdates.count(), 1);
        // The re-check's end of the loop clears the flag.
        f.manager.UpdateNetworkLoopStatus(sw, 2, 6, 0, false);
        QCOMPARE(f.Port(sw, 6).loop, false);
        QCOMPARE(portUpdates.count(), 2);

        // Optical receive level: 0x2f low, 0x31 back to normal.
        f.manager.UpdateEventInfo(sw, 0x2f, 7, 0, none);
        QCOMPARE(f.Port(sw, 7).sfpRx, 1);
        f.manager.UpdateEventInfo(sw, 0x31, 7, 0, none);
        QCOMPARE(f.Port(sw, 7).sfpRx, 0);
        // Send load: the port shows the highest load still noted.
        EventData queue{};
        queue.value3 = 2;
        f.manager.UpdateEventInfo(sw, 0x33, 8, 0, queue);
        QCOMPARE(f.Port(sw, 8).sfpTx, 2);
        f.manager.UpdateEventInfo(sw, 0x34, 8, 0, queue);
        QCOMPARE(f.Port(sw, 8).sfpTx, 0);

        // A trap from a device the store does not class as a switch is not
        // stored anywhere.
        f.manager.SetCompareMatchInfoListForTest({CompareMatchInfo(QByteArray::fromHex("020000000001"), 1, Mac(9), 0)});
        f.manager.UpdateEventInfo(Mac(9), 2, 3, 0, none);
        QVERIFY(!f.Port(Mac(9), 3).present);
    }

    // An adapter change empties the cautions; the loop marks of their ports
    // go with them, since nothing else would ever clear them.
    void adapterChangeDropsTheLoopMarksWithTheirCautions()
    {
        Fixture f;
        const QByteArray sw = MakerSwitch(5);
        const NetworkSearchReply reply = MakeReply(sw, "KMT420-8G", {{1, Mac(9)}}, 8);
        f.manager.UpdateNetworkInfo(&reply);
        f.manager.SetCompareMatchInfoListForTest({CompareMatchInfo(QByteArray::fromHex("020000000001"), 1, sw, 0)});
        f.store.SetModelPortInfo(sw, 2, 6, 100, 200);
        EventData none{};
        f.manager.UpdateEventInfo(sw, 2, 3, 0, none);
        f.manager.UpdateEventInfo(sw, 2, 6, 0, none);
        f.manager.UpdateEventInfo(sw, 1, 0, 0, none);
        QVERIFY(f.Port(sw, 3).loop && f.Port(sw, 6).loop);
        f.window.SetSelectMACAddress(sw);
        QSignalSpy portUpdates(&f.window, SIGNAL(NotifyConnectPortInfoUpdate()));

        QCOMPARE(f.manager.NotifyNetworkIFChange(), 0);
        QList<NetworkCautionInfo> cautions;
        f.manager.GetNetowrkCautionInfo(cautions);
        QVERIFY(cautions.isEmpty());
        QCOMPARE(f.Port(sw, 3).loop, false);
        QCOMPARE(f.Port(sw, 6).loop, false);
        // The port without a loop keeps its record as it was.
        QVERIFY(f.Port(sw, 2).present);
        QCOMPARE(f.Port(sw, 2).loop, false);
        // The selected switch's port view is redrawn without the loops.
        QVERIFY(portUpdates.count() >= 1);
    }

    // The connection section names devices the store may never have seen;
    // each gets a record, and a Dante device its Dante name.
    void snapshotReadCreatesDeviceRecords()
    {
        Fixture f;
        QVERIFY(QDir().mkpath(QFileInfo(CSnapshot::GetSnapshotFilePath()).path()));
        QFile file(CSnapshot::GetSnapshotFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("\xef\xbb\xbf[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n"
                   "[CONNECTION]\n" TESS_MAKER_OUI_1 "200011_3 = 001dc1000077\n"
                   TESS_MAKER_OUI_1 "200011_5 = 020000000099\n\n"
                   "[MODELTYPE]\n001dc1000077 = \"stage box\"\n");
        file.close();
        const QByteArray dante = QByteArray::fromHex("001dc1000077");
        const QByteArray other = QByteArray::fromHex("020000000099");
        QVERIFY(!f.HasRecord(dante));

        QCOMPARE(f.snapshot.ReadSnapshotFile(), 0);
        QCOMPARE(f.snapshot.GetSnapConnectInfoList().size(), 2);
        QVERIFY(f.HasRecord(dante));
        QVERIFY(f.HasRecord(other));
        QCOMPARE(f.Record(dante).GetModelName(), QStringLiteral("stage box"));
        QCOMPARE(f.store.GetModelType(dante), ModelTypeDante);
        DanteInfo info;
        f.store.GetDanteInfo(dante, info);
        QCOMPARE(info.GetDeviceName(), QStringLiteral("stage box"));
        QVERIFY(f.Record(dante).GetDanteDevice());
    }

    void withoutAStoreNothingIsRecordedAndNothingBreaks()
    {
        FakeMainWindow window;
        JobRecorder jobs;
        CNetworkManager manager;
        manager.SetJobFactories(jobs.Factories());
        const NetworkSearchReply reply = MakeReply(MakerSwitch(4), "KMT420-8G", {{1, Mac(1)}}, 8);
        QCOMPARE(manager.UpdateNetworkInfo(&reply), 1);
        // No store: no port count either.
        QVERIFY(jobs.Calls().contains(QStringLiteral("vlan %1 0").arg(QString::fromLatin1(MakerSwitch(4).toHex()))));
        manager.UpdateNetworkLoopStatus(MakerSwitch(4), 2, 1, 0, true);
        manager.EndAllThread();
        QTRY_VERIFY(manager.IsFinishAllThread());
    }

    void loopStateOnlyForTheLoopTrapAndKnownDevices()
    {
        CModelInfo store;
        const QByteArray dev = QByteArray::fromHex("001dc1000042");
        store.SetModelDataInfoList(QByteArray(), 0, dev);
        // No record: nothing is created.
        const QByteArray other = QByteArray::fromHex("001dc1000043");
        store.UpdateModelDataInfoLoopStatus(2, other, 1, true);
        ModelDataInfo none;
        store.GetModelDataInfo(other, none);
        QVERIFY(none.GetMacAddress().isEmpty());
        // Other codes than the loop trap leave the ports alone; a cleared
        // loop on a port without a record changes nothing either.
        store.UpdateModelDataInfoLoopStatus(0x13, dev, 4, true);
        store.UpdateModelDataInfoLoopStatus(2, dev, 5, false);
        QList<ModelPortInfo> ports;
        store.GetModelPortInfo(dev, ports);
        QVERIFY(ports.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ModelStoreWiring)
#include "tst_ModelStoreWiring.moc"
