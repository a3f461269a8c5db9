// The program started with a snapshot file as its only argument: the file
// becomes the working snapshot, writable by its owner and by nobody else,
// whatever the permissions of the file it came from.

#include "CSnapshot.h"
#include "FolderPath.h"
#include "ModalCloser.h"
#include "TreeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
const QByteArray kSnapshot = "[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n";
QString g_source;
} // namespace

class tst_StartupSnapshotCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiedOwnerWritable()
    {
        QCOMPARE(QCoreApplication::arguments().value(1), g_source);
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        QDir().mkpath(GetFolderPath(FolderUserData));
        const QString working = CSnapshot::GetSnapshotFilePath();
        // The old working file, and the given one, writable by everybody.
        {
            QFile old(working);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("old");
        }
        QVERIFY(::chmod(QFile::encodeName(working).constData(), 0666) == 0);
        {
            QFile file(g_source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(kSnapshot);
        }
        QVERIFY(::chmod(QFile::encodeName(g_source).constData(), 0666) == 0);

        ModalCloser startUp;
        auto window = std::make_unique<TreeTestWindow>();
        QFile file(working);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kSnapshot);
        const QFileDevice::Permissions p = QFile::permissions(working);
        QVERIFY(p & QFileDevice::WriteOwner);
        QVERIFY(!(p & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        // The start-up error box of a failed copy did not come.
        QVERIFY(!startUp.boxTexts.contains(QStringLiteral("指定されたスナップショットファイルからの起動に失敗しました。")));
        window.reset();
        QFile::remove(working);
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_source = dir.filePath("given.tss");
    const QByteArray source = QFile::encodeName(g_source);
    // The program's own command line: the program and the snapshot file.
    char *programArgs[] = {argv[0], const_cast<char *>(source.constData()), nullptr};
    int programArgc = 2;
    QApplication app(programArgc, programArgs);
    tst_StartupSnapshotCopy test;
    Q_UNUSED(argc);
    return QTest::qExec(&test, 1, argv);
}

#include "tst_StartupSnapshotCopy.moc"
