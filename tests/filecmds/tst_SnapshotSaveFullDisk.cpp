// The snapshot file on a data folder that has no room left (a small tmpfs in
// a mount namespace of this test, full): a comment edit and the Snapshot
// button each show one warning with the reason, the file keeps its old
// contents and nothing half-written lies beside it, and the comment stays.
// Once there is room again the next Snapshot writes it.

#include "DiskFiller.h"
#include "SnapshotSaveFixture.h"
#include "TestSkip.h"

#include <QDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>

using namespace snapshotsave;

class tst_SnapshotSaveFullDisk : public QObject
{
    Q_OBJECT

    Fixture m;
    QString m_folder;

    QString Filler() const { return m_folder + QStringLiteral("/filler"); }
    void Fill() { QVERIFY(FillDisk(Filler())); }
    // The snapshot's own files in the folder: the working file and nothing
    // left over from a write that failed.
    QStringList SnapshotFiles() const
    {
        return QDir(m_folder).entryList({QStringLiteral("snapshot*")}, QDir::Files | QDir::Hidden);
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        // The saves run in this thread, so its own mount namespace is enough;
        // nothing stays mounted should the test die half-way.
        if (unshare(CLONE_NEWNS) != 0)
            SkipWholeTest("cannot make a mount namespace (unshare CLONE_NEWNS failed)");
        QVERIFY(mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
        m.Create();
        m_folder = GetFolderPath(FolderUserData);
        QVERIFY(QDir().mkpath(m_folder));
        QVERIFY2(mount("tess-snapfull", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=256k,mode=0700") == 0,
                 strerror(errno));
    }
    void cleanupTestCase()
    {
        m.f.Destroy();
        umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }

    void commentEditAndSnapshotOnFullDiskWarnAndKeepFile()
    {
        ModalCloser closer;
        m.Edit(E1, Comment, QStringLiteral("stage left"));
        const QByteArray before = Bytes(Working());
        QVERIFY2(before.contains("\"stage left\""), before.constData());
        QVERIFY(closer.boxTexts.isEmpty());

        Fill();
        auto verifyWarnings = [&](int count) {
            QCOMPARE(closer.boxTexts.size(), count);
            const QString text = closer.boxTexts.last();
            QVERIFY2(text.startsWith(kNotSaved) && text.contains(kReason + Working() + ": "), qPrintable(text));
            QVERIFY2(text.contains(QString::fromLocal8Bit(strerror(ENOSPC))), qPrintable(text));
            QCOMPARE(Bytes(Working()), before);
            QCOMPARE(SnapshotFiles(), QStringList{QStringLiteral("snapshot.tss")});
        };
        m.Edit(E1, Comment, QStringLiteral("stage right"));
        verifyWarnings(1);
        QCOMPARE(m.CommentOf(E1), QStringLiteral("stage right"));
        m.Snap(closer);
        verifyWarnings(2);
        // Not read back from the old file.
        QCOMPARE(m.CommentOf(E1), QStringLiteral("stage right"));

        QVERIFY(QFile::remove(Filler()));
        m.Snap(closer);
        QCOMPARE(closer.boxTexts.size(), 2);
        const QByteArray after = Bytes(Working());
        QVERIFY2(after.contains("\"stage right\""), after.constData());
    }
};

QTEST_MAIN(tst_SnapshotSaveFullDisk)
#include "tst_SnapshotSaveFullDisk.moc"
