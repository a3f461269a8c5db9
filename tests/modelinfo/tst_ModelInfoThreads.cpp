/*
 * Runs four writer threads and two reader threads against one CModelInfo and judges the result
 * afterwards from the main thread. Each writer has its own range of addresses, so its final labels
 * can be predicted, while one shared entry is toggled by all of them to expose lost updates. The
 * readers go on until the writers have been joined. After that the label file is written once more
 * and read into a second store, which must match the first entry by entry.
 */
#include "CModelInfo.h"
#include "FakeMainWindow.h"
#include "ModelInfoTestSupport.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Label changes from several threads while others read and classify: no
// change is lost, and the file ends up holding exactly what is in memory.
class tst_ModelInfoThreads : public QObject
{
    Q_OBJECT

private slots:
    void concurrentLabelChanges();
};

// Gives each thread a block of 256 addresses: thread 3 with n 24 adds 0x318 and yields
// 0050c2000318. The number drops its leading zeros, so the text is padded to 12 digits; unpadded
// it would decode to five bytes. n must stay below 256 or the blocks overlap.
static QByteArray ThreadMac(int thread, int n)
{
    return QByteArray::fromHex(QByteArray::number(0x0050c2000000LL + thread * 0x100 + n, 16).rightJustified(12, '0'));
}

void tst_ModelInfoThreads::concurrentLabelChanges()
{
    TestDataHome home;
    QVERIFY(home.IsValid());
    FakeMainWindow window;
    window.SetNetworkIF("eth0", QByteArray::fromHex("0050c2ffffff"));
    FakeNetworkManagerLink link;

    CModelInfo info;
    // The new data folder holds no label file yet, so the store starts empty and the open error is
    // the expected answer.
    QCOMPARE(info.ReadLabelSettingFile(), CModelInfo::kLabelFileOpenError);
    const QByteArray shared = QByteArray::fromHex("0050c2aaaaaa");
    info.ChangeModelName(shared, "shared");

    // Four writers with 25 changes each toggle the shared flag 100 times. The product has to stay
    // even, or the check of that flag after the threads no longer holds.
    constexpr int kWriters = 4;
    constexpr int kChanges = 25;
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs; the
        // rest is captured by reference and must outlive the threads.
        threads.emplace_back([&, t] {
            for (int n = 0; n < kChanges; ++n) {
                const QByteArray mac = ThreadMac(t, n);
                info.SetModelDataModelName(mac, "KMT420-8G");
                info.ChangeModelName(mac, QStringLiteral("model %1-%2").arg(t).arg(n));
                info.ChangeModelLabel(mac, QStringLiteral("label %1-%2").arg(t).arg(n));
                info.ChangeModelSnaplShotEnable(shared);
            }
        });
    }
    // Readers and the monitoring core's defaults at the same time.
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&, r] {
            int rounds = 0;
            // At least five rounds are run, even when the writers finish before a reader gets
            // going.
            while (writing.load() || rounds < 5) {
                ++rounds;
                for (int n = 0; n < kChanges; n += 5) {
                    const QByteArray mac = ThreadMac(r, n);
                    info.GetDispName(mac);
                    info.GetTreeDispName(mac);
                    info.GetModelType(mac);
                    info.GetSnapShotEnable(mac);
                    info.IsWlapTerminal(mac);
                    // Block 9 belongs to no writer, so the defaults add entries without touching
                    // the labels checked later. Both readers use the same addresses here and so
                    // compete for the same entries.
                    info.SetLabelSettingDefaultModelName(ThreadMac(9, n), "default");
                    info.UpdateModelLabelInfoList(QList<FakeCompareEntry>{{shared, n, ThreadMac(r + 2, n)}});
                }
                info.InitLabelSettingData();
                info.GetModelLabelInfoList();
            }
        });
    }
    // The writers are joined first, so the readers keep up the load until the last change. All
    // threads are joined before the next check, because a failing QCOMPARE returns from the slot,
    // and destroying a std::thread that is still joinable ends the program.
    for (std::thread &t : threads)
        t.join();
    writing.store(false);
    for (std::thread &t : readers)
        t.join();

    for (int t = 0; t < kWriters; ++t) {
        for (int n = 0; n < kChanges; ++n)
            QCOMPARE(info.GetModelLabel(ThreadMac(t, n)), QStringLiteral("label %1-%2").arg(t).arg(n));
    }
    // An even number of toggles brings the flag back.
    QCOMPARE(info.GetSnapShotEnable(shared), true);

    // One last rewrite carries the defaults too; the file then matches memory.
    QCOMPARE(info.SaveLabelSettingFile(), 0);
    const QList<ModelLabelInfo> memory = info.GetModelLabelInfoList();
    CModelInfo reread;
    QCOMPARE(reread.ReadLabelSettingFile(), 0);
    const QList<ModelLabelInfo> file = reread.GetModelLabelInfoList();
    // The sizes must agree before the loop indexes both lists. The comparison goes by position, so
    // the file has to keep the order of the entries too.
    QCOMPARE(file.size(), memory.size());
    for (int i = 0; i < memory.size(); ++i) {
        QCOMPARE(file.at(i).GetMacAddress(), memory.at(i).GetMacAddress());
        QCOMPARE(file.at(i).GetLabel(), memory.at(i).GetLabel());
        QCOMPARE(file.at(i).GetModelName(), memory.at(i).GetModelName());
        QCOMPARE(file.at(i).GetSnapshotEnabled(), memory.at(i).GetSnapshotEnabled());
    }
}

QTEST_GUILESS_MAIN(tst_ModelInfoThreads)
#include "tst_ModelInfoThreads.moc"
