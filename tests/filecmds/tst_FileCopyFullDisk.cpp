// A copy onto a working file on a full file system: the copy fails and the
// old file stays byte for byte, with nothing half-written beside it.

#include "FileCopy.h"
#include "TestSkip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

// Checks CopyWholeFile against a file system with no room left: it mounts a 64 KiB tmpfs in a
// temporary folder, writes the target there, fills the rest, then copies a larger file over the
// target. Mounting needs root, so the whole test is skipped without it. m_mounted makes the
// cleanup detach only what was really mounted, before m_dir deletes the folder around it.
class tst_FileCopyFullDisk : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_mount;
    bool m_mounted = false;

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        m_mount = m_dir.filePath("data");
        QVERIFY(QDir().mkpath(m_mount));
        if (mount("tess-copy", QFile::encodeName(m_mount).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=64k,mode=0700")
            != 0)
            SkipWholeTest(qPrintable(
                QStringLiteral("cannot mount a tmpfs here: %1").arg(QString::fromLocal8Bit(strerror(errno)))));
        m_mounted = true;
    }
    void cleanupTestCase()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    }

    void fullDiskKeepsTheTarget()
    {
        const QString target = m_mount + QStringLiteral("/snapshot.tss");
        const QByteArray before = QByteArray("[FORMAT]\n") + QByteArray(8000, 'a');
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        // Fill what is left, up to the last byte.
        {
            QFile filler(m_mount + QStringLiteral("/filler"));
            // Unbuffered, so write() reports at once what the file system took; a buffer would
            // accept bytes that no longer fit and the loops would not see the end.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
            while (filler.write("f", 1) == 1) {
            }
        }
        // Kept outside the full mount. Its 32000 bytes need far more than the 8009 of the target,
        // so overwriting in place would run out of room with the old content already lost.
        const QString source = m_dir.filePath("big.tss");
        {
            QFile file(source);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(32000, 'b'));
        }
        QVERIFY(!CopyWholeFile(source, target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(m_mount).entryList(QDir::Files | QDir::Hidden).size(), 2);   // target and filler
    }
};

QTEST_GUILESS_MAIN(tst_FileCopyFullDisk)
#include "tst_FileCopyFullDisk.moc"
