// The data folder removed while the program runs: the snapshot's writes make
// it again, so what the user typed in the device table between two
// snapshots ends up in the file, and no save fails. A folder that cannot be
// made again (a file in its place): every failed save says why in one
// warning, and what was typed stays until a save gets through.

#include "SnapshotSaveFixture.h"

#include <QDir>
#include <QtTest>

using namespace snapshotsave;

class tst_SnapshotFolderRemoved : public QObject
{
    Q_OBJECT

    Fixture m;

private slots:
    void initTestCase() { m.Create(); }
    void cleanupTestCase() { m.f.Destroy(); }
    // A failed row must not leave a file in the folder's place for the next.
    void cleanup() { QFile::remove(GetFolderPath(FolderUserData)); }

    void commentsTypedWhileFolderGoneReachTheFile()
    {
        const QString folder = GetFolderPath(FolderUserData);
        QFile::remove(folder);   // in its place after a run that stopped half-way
        QVERIFY(QDir(folder).removeRecursively());
        ModalCloser closer;

        m.Edit(E1, Comment, QStringLiteral("stage left"));
        m.Snap(closer);
        m.Edit(E2, Comment, QStringLiteral("monitor world"));
        m.Edit(E1, Label, QStringLiteral("FOH desk"));
        m.Snap(closer);

        const QByteArray file = Bytes(Working());
        QVERIFY2(file.contains("\"stage left\"") && file.contains("\"monitor world\""), file.constData());
        QCOMPARE(m.CommentOf(E1), QStringLiteral("stage left"));
        QCOMPARE(m.CommentOf(E2), QStringLiteral("monitor world"));
        // Every write got through, so nothing had to be said.
        QVERIFY2(closer.boxTexts.isEmpty(), qPrintable(closer.boxTexts.join('|')));
    }

    void folderThatCannotBeMadeKeepsCommentsAndWarnsOncePerSave()
    {
        const QString folder = GetFolderPath(FolderUserData);
        QVERIFY(QDir(folder).removeRecursively());
        {
            QFile inTheWay(folder);
            QVERIFY(inTheWay.open(QIODevice::WriteOnly));
        }
        ModalCloser closer;
        auto verifyWarnings = [&](int count) {
            QCOMPARE(closer.boxTexts.size(), count);
            for (int i = 0; i < count; ++i) {
                QCOMPARE(closer.boxTitles.at(i), QStringLiteral("警告"));
                const QString text = closer.boxTexts.at(i);
                QVERIFY2(text.startsWith(kNotSaved) && text.contains(kReason + folder + ": not a folder"),
                         qPrintable(text));
            }
        };

        m.Edit(E1, Comment, QStringLiteral("desk A"));
        verifyWarnings(1);
        m.Snap(closer);
        verifyWarnings(2);
        // Not read back from a file that does not hold it.
        QCOMPARE(m.CommentOf(E1), QStringLiteral("desk A"));
        m.Edit(E2, Comment, QStringLiteral("desk B"));
        verifyWarnings(3);

        QVERIFY(QFile::remove(folder));
        m.Snap(closer);
        verifyWarnings(3);
        const QByteArray file = Bytes(Working());
        QVERIFY2(file.contains("\"desk A\"") && file.contains("\"desk B\""), file.constData());
    }
};

QTEST_MAIN(tst_SnapshotFolderRemoved)
#include "tst_SnapshotFolderRemoved.moc"
