/*
 * Runs two reader threads against one CSnapshot while the main thread rereads the file and changes
 * comments, and counts list sizes that are neither empty nor complete. The snapshot is saved
 * before the readers start, and the results are checked only after both have been joined.
 */
#include "CSnapshot.h"
#include "FakeMainWindow.h"
#include "FakeModelStore.h"
#include "RecordingEventSink.h"

#include <QtTest>

#include <atomic>
#include <thread>

// Readers on other threads (the comparison reads the snapshot list from the
// monitor thread) must only ever see whole copies while the file is reread and
// comments change.
class tst_SnapshotThreads : public QObject
{
    Q_OBJECT

private slots:
    void readersSeeWholeLists();
};

void tst_SnapshotThreads::readersSeeWholeLists()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
    QTemporaryDir home;
    QVERIFY(home.isValid());
    UseDataHome(home.path());

    FakeMainWindow window;
    RecordingEventSink sink;
    FakeModelStore store;
    const QByteArray pc = Mac("0000000000cc"), sw = Mac("00000000000a");
    window.SetNetworkIF("eth0", pc);
    constexpr int kLinks = 40;
    // live[0] is the PC's own link on port 1 and live[1] to live[40] are ports 2 to 41; the
    // snapshot list is expected to hold only those 40.
    QList<ConnectInfo> live{ConnectInfo(sw, 1, pc)};
    for (int port = 2; port < kLinks + 2; ++port)
        live.append(ConnectInfo(sw, port, QByteArray::fromHex(QByteArray::number(0x1000 + port, 16).rightJustified(12, '0'))));
    store.SetLive(live, {});
    store.AddRecord(sw, "KMT420-8G", "core");

    CSnapshot snap;
    snap.SetServices(store.Services());
    QCOMPARE(snap.SaveSnapshotFile(0), 0);

    std::atomic<bool> done{false};
    std::atomic<int> partial{0};
    auto reader = [&] {
        while (!done.load()) {
            const int n = snap.GetSnapConnectInfoList().size();
            if (n != 0 && n != kLinks)
                partial.fetch_add(1);
            ModelCommentInfo info;
            snap.GetModelCommentInfo(live.at(3).GetMacAddr(), info);
        }
    };
    std::thread r1(reader), r2(reader);

    // Failures are counted, not compared here: QCOMPARE returns on failure, and destroying a
    // std::thread that is still joinable ends the program.
    int failures = 0;
    for (int i = 0; i < 150; ++i) {
        failures += snap.ReadSnapshotFile() != 0;
        failures += snap.ChangeModelComment(live.at(1 + i % kLinks).GetMacAddr(), QString("pass %1").arg(i)) != 0;
    }
    done.store(true);
    r1.join();
    r2.join();

    QCOMPARE(failures, 0);
    QCOMPARE(partial.load(), 0);
    QCOMPARE(snap.ReadSnapshotFile(), 0);
    QCOMPARE(snap.GetSnapConnectInfoList().size(), kLinks);
    ModelCommentInfo info;
    // 149 % 40 is 29, so the last pass changed live[30]; its comment has to outlast the reread
    // above.
    snap.GetModelCommentInfo(live.at(1 + 149 % kLinks).GetMacAddr(), info);
    QCOMPARE(info.GetComment(), QStringLiteral("pass 149"));
}

QTEST_GUILESS_MAIN(tst_SnapshotThreads)
#include "tst_SnapshotThreads.moc"
