// Saving the snapshot after a fresh terminal read on the save thread.
#include "CSnapshot.h"
#include "RecordingEventSink.h"
#include "TerminalTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray kSw = TMac("00a0de000031");
const QByteArray kT1 = TMac("3c0000000031");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct SaveFixture : TermFixture
{
    SaveFixture()
    {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        QDir().mkpath(QFileInfo(CSnapshot::GetSnapshotFilePath()).absolutePath());
        CSnapshot::Services s;
        s.getModelType = [this](const QByteArray &mac) { return store.Type(mac); };
        s.getConnectInfoList = [this] {
            QList<ConnectInfo> l;
            manager.GetConnectInfoList(l);
            return l;
        };
        s.getTermConnectInfoList = [this] {
            QList<CSnapshot::Terminal> out;
            for (const TermConnectInfo &t : Terms())
                out.append({ConnectInfo(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr()), t.GetRecognitionCnt()});
            return out;
        };
        s.sendNotifyRequest = [this](int mask, const QString &reason) { manager.SendNotifyRequest(mask, reason); };
        snapshot.SetServices(s);
        window.SetSnapshot(&snapshot);

        AddSwitch(kSw);
        facade.SetNeighbour(kSw, 1, pcMac);
        Announce(kSw);
        Learn(kSw, 4, {kT1});
    }
    ~SaveFixture()
    {
        snapshot.EndSnapshotSaveThread();
        QTRY_VERIFY(snapshot.IsFinishAllThread());
        window.SetSnapshot(nullptr);
    }

    QTemporaryDir home;
    CSnapshot snapshot;
    RecordingEventSink events;
};
} // namespace

class TestSnapshotSave : public QObject
{
    Q_OBJECT

private slots:
    void savedWithFreshTerminalRead();
    void failedOrStoppedReadKeepsOldFile_data();
    void failedOrStoppedReadKeepsOldFile();
    void completionOfAnEarlierPassWritesNothing();
};

void TestSnapshotSave::savedWithFreshTerminalRead()
{
    SaveFixture f;
    f.facade.SetDelayMs(kSw, 5);
    QSignalSpy done(&f.window, &FakeMainWindow::NotifySnapshotFileSaveComplete);
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(true), 0);
    QCOMPARE(f.snapshot.GetSnapshotSaveThreadRunning(), 1);
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(true), -1);   // one save at a time
    QVERIFY(done.wait(10000));

    const QByteArray text = ReadAll(CSnapshot::GetSnapshotFilePath());
    QVERIFY2(text.contains("00a0de000031_4 = 3c0000000031"), text.constData());
    // The PC itself is no connection line; the comparison gives it an empty
    // comment record like every compared device, and that one is written.
    const QByteArray connections = text.mid(text.indexOf("[CONNECTION]"), text.indexOf("[COMMENT]") - text.indexOf("[CONNECTION]"));
    QVERIFY2(!connections.contains("02aabbccdd01"), text.constData());
    QCOMPARE(f.events.Codes(), (QList<int>{0x1d, 0x1f, 0x1e}));
    // The save read on its own copies: the live terminal list is untouched.
    QVERIFY(f.Terms().isEmpty());
    QCOMPARE(f.snapshot.GetSnapConnectInfoList(),
             QList<ConnectInfo>{ConnectInfo(kSw, 4, kT1)});
}

void TestSnapshotSave::failedOrStoppedReadKeepsOldFile_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("read fails") << false;
    QTest::newRow("stopped") << true;
}

void TestSnapshotSave::failedOrStoppedReadKeepsOldFile()
{
    QFETCH(bool, stop);
    SaveFixture f;
    QSignalSpy done(&f.window, &FakeMainWindow::NotifySnapshotFileSaveComplete);
    // A first save of the live lists (no confirmed terminal yet).
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(false), 0);
    QCOMPARE(done.count(), 1);
    const QByteArray before = ReadAll(CSnapshot::GetSnapshotFilePath());
    QVERIFY(!before.isEmpty());
    QVERIFY(!before.contains("3c0000000031"));
    f.events.Clear();

    if (stop)
        f.facade.SetDelayMs(kSw, 20);
    else
        f.facade.SetFailure(kSw, QStringLiteral("GetStatusMacaddressPort"), 0x50000002);
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(true), 0);
    if (stop)
        f.snapshot.EndSnapshotSaveThread();
    QVERIFY(done.wait(10000));
    QCOMPARE(f.events.Codes(), (QList<int>{0x1d, 0x1f, 0x21}));
    QCOMPARE(ReadAll(CSnapshot::GetSnapshotFilePath()), before);
}


// A pass ends, and before its completion is handled the user starts the next
// one, which empties the results first: the late completion must not write
// them; the file comes from the newer pass.
void TestSnapshotSave::completionOfAnEarlierPassWritesNothing()
{
    SaveFixture f;
    QSignalSpy done(&f.window, &FakeMainWindow::NotifySnapshotFileSaveComplete);
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(true), 0);
    while (f.snapshot.GetSnapshotSaveThreadRunning())
        QThread::msleep(5);   // ended; its completion waits in the event queue
    // The new pass is held on its first read until the late completion has
    // been handled, however long this machine takes to get there.
    f.facade.SetHeld(kSw, true);
    QCOMPARE(f.snapshot.NotifyNetworkSnapshotSave(true), 0);
    QThread::msleep(100);   // the new pass has emptied the results and reads
    QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);
    QVERIFY(ReadAll(CSnapshot::GetSnapshotFilePath()).isEmpty());
    f.facade.SetHeld(kSw, false);
    QVERIFY(done.wait(60000));
    QCOMPARE(done.count(), 1);
    const QByteArray text = ReadAll(CSnapshot::GetSnapshotFilePath());
    QVERIFY2(text.contains("00a0de000031_4 = 3c0000000031"), text.constData());
}

QTEST_GUILESS_MAIN(TestSnapshotSave)
#include "tst_SnapshotSave.moc"
