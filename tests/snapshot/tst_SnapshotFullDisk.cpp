/*
 * Runs the snapshot writer against a file system with no room left. The set-up needs root: it
 * moves the process into its own mount namespace and mounts the tmpfs there. The test then saves
 * once, fills the rest of the space, sees a larger save and a comment edit fail with the first
 * file intact, frees the space and saves again.
 */
#include "CSnapshot.h"
#include "FakeMainWindow.h"
#include "FakeModelStore.h"
#include "RecordingEventSink.h"
#include "TestSkip.h"

#include <QtTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <memory>

// A snapshot write into a full file system must fail visibly and leave the old
// file as it was. The test mounts a small tmpfs in a mount namespace of its
// own, so nothing is left mounted should it die half-way.
class tst_SnapshotFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullDiskKeepsOldFile();

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
};

void tst_SnapshotFullDisk::initTestCase()
{
    RequireRootOrSkip();
    QVERIFY(m_mountPoint.isValid());
    if (unshare(CLONE_NEWNS) != 0)
        SkipWholeTest("cannot make a mount namespace (unshare CLONE_NEWNS failed)");
    // A new namespace may start with shared mounts, so the tmpfs would show up outside it too.
    // Making everything private first prevents that.
    QVERIFY(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    const QByteArray dir = QFile::encodeName(m_mountPoint.path());
    QVERIFY2(mount("tmpfs", dir.constData(), "tmpfs", 0, "size=64k") == 0, strerror(errno));
    m_mounted = true;
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
}

void tst_SnapshotFullDisk::cleanupTestCase()
{
    // Only set once the mount worked, so a skipped run unmounts nothing. Detaching works even if
    // something in there is still open.
    if (m_mounted)
        umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

static QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes until the file system refuses; returns how much it took.
static qint64 FillUp(const QString &path)
{
    // Plain write() calls bypass any buffering, so a full disk shows up at once as a failed write.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray chunk(4096, 'f');
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::write(fd, chunk.constData(), chunk.size());
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    return total;
}

void tst_SnapshotFullDisk::fullDiskKeepsOldFile()
{
    FakeMainWindow window;
    RecordingEventSink sink;
    FakeModelStore store;
    const QString folder = UseDataHome(m_mountPoint.path());
    QVERIFY(folder.startsWith(m_mountPoint.path()));
    const QString path = CSnapshot::GetSnapshotFilePath();

    const QByteArray pc = Mac("0000000000cc"), sw = Mac("00000000000a");
    window.SetNetworkIF("eth0", pc);
    store.SetLive({ConnectInfo(sw, 1, pc), ConnectInfo(sw, 2, Mac("00000000000b"))}, {});
    CSnapshot snap;
    snap.SetServices(store.Services());
    QCOMPARE(snap.SaveSnapshotFile(0), 0);
    const QByteArray old = ReadAll(path);
    QVERIFY(old.contains("00000000000a_2 = 00000000000b"));

    const QString filler = folder + "/filler";
    QVERIFY(FillUp(filler) > 0);

    QList<ConnectInfo> more{ConnectInfo(sw, 1, pc)};
    // Port 2 gives 0x100002, padded to "000000100002". The 199 lines take over 6000 bytes, far
    // more than the old file.
    for (int port = 2; port <= 200; ++port)
        more.append(ConnectInfo(sw, port, QByteArray::fromHex(QByteArray::number(0x100000 + port, 16).rightJustified(12, '0'))));
    store.SetLive(more, {});
    QCOMPARE(snap.SaveSnapshotFile(0), 0x30000001);
    QCOMPARE(ReadAll(path), old);
    // The failed write must not leave a half-written file of its own behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "snapshot.tss"}));
    QVERIFY(sink.Codes().isEmpty());

    QCOMPARE(snap.ChangeModelComment(Mac("00000000000b"), "not on disk yet"), 0x30000001);
    QCOMPARE(ReadAll(path), old);
    QCOMPARE(sink.Codes(), QList<int>{0x21});
    QCOMPARE(store.NotifyMasks(), QList<int>{2});

    // Space again: the next save writes everything, the kept comment included.
    QVERIFY(QFile::remove(filler));
    QCOMPARE(snap.SaveSnapshotFile(0), 0);
    QCOMPARE(snap.ReadSnapshotFile(), 0);
    // Ports 2 to 200 make 199; port 1 leads to the PC and is not written.
    QCOMPARE(snap.GetSnapConnectInfoList().size(), 199);
    ModelCommentInfo info;
    snap.GetModelCommentInfo(Mac("00000000000b"), info);
    QCOMPARE(info.GetComment(), QStringLiteral("not on disk yet"));
}

QTEST_GUILESS_MAIN(tst_SnapshotFullDisk)
#include "tst_SnapshotFullDisk.moc"
