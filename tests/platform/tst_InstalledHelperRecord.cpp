// The installer's record beside the installed capture helper, as the window
// reads it: lines by key, an unknown line skipped, a number that is not one
// left unknown; and only a regular root-owned file that no one else may
// write, of a few KiB at most (a link, another owner's file, a FIFO or a
// large file is no record). Needs root for the owners.
#include "InstalledHelperRecord.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Tests the record in two steps: first the parser alone on texts in memory, then the reader on
// real files whose kind, owner, mode or size decides whether they are accepted.
class tst_InstalledHelperRecord : public QObject
{
    Q_OBJECT

private slots:
    void readsLinesByKey_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("build");
        QTest::addColumn<int>("owner");       // -1: unknown
        QTest::addColumn<qlonglong>("installed");   // -1: unknown
        // Head and tail are the lines the rows share; the rows differ in owner and installed,
        // which some leave out.
        const QByteArray head = "sha256 " + QByteArray(64, 'a') + "\nbuild 0123abcd\n";
        const QByteArray tail = "inode 12\nsize 3400\nchanged 1766000000.5\n";
        QTest::newRow("whole") << head + "owner 1003\ninstalled 1766000000\n" + tail << QByteArray("0123abcd") << 1003
                               << qlonglong(1766000000);
        QTest::newRow("root's build") << head + "owner 0\ninstalled 7\n" + tail << QByteArray("0123abcd") << 0
                                      << qlonglong(7);
        QTest::newRow("an older installer's") << head + tail << QByteArray("0123abcd") << -1 << qlonglong(-1);
        // "owner" without a value leaves the owner unknown, while "installed 99" counts even
        // though the text ends without a line break.
        QTest::newRow("unknown lines, no last line break")
            << head + "colour blue\n\nowner\ninstalled 99" << QByteArray("0123abcd") << -1 << qlonglong(99);
        // A number must fill the whole value: "12x" is not taken as 12.
        QTest::newRow("bad numbers") << head + "owner -1\ninstalled 12x\n" << QByteArray("0123abcd") << -1
                                     << qlonglong(-1);
        // 4294967296 is 2^32, one past a 32-bit uid; cut to 32 bits it would become 0, which is
        // root. The installed value does not fit in 64 bits either.
        QTest::newRow("past the uid's range") << head + "owner 4294967296\ninstalled 99999999999999999999\n"
                                              << QByteArray("0123abcd") << -1 << qlonglong(-1);
    }
    void readsLinesByKey()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, build);
        QFETCH(int, owner);
        QFETCH(qlonglong, installed);
        const InstalledHelperRecord record = ParseInstalledHelperRecord(text.toStdString());
        QCOMPARE(QByteArray::fromStdString(record.build), build);
        // The number counts only when its flag is set; otherwise -1 stands for unknown, as in the
        // rows.
        QCOMPARE(record.ownerKnown ? int(record.owner) : -1, owner);
        QCOMPARE(record.installedKnown ? qlonglong(record.installed) : qlonglong(-1), installed);
    }

    void readsOnlyRootsRecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("root's, 0644") << "file" << true;
        QTest::newRow("another owner's") << "other owner" << false;
        QTest::newRow("group-writable") << "group-writable" << false;
        QTest::newRow("a link to root's record") << "link" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("larger than a record") << "large" << false;
        QTest::newRow("none") << "none" << false;
    }
    void readsOnlyRootsRecord()
    {
        QFETCH(QString, kind);
        QFETCH(bool, read);
        if (geteuid() != 0)
            QSKIP("files of root and of another owner: needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray helper = QFile::encodeName(dir.filePath("tess-capture-helper"));
        // The reader is given the helper's path and finds the record by the ".installed" suffix.
        // The helper itself is not created, so the record has to be readable without it.
        const QByteArray path = helper + ".installed", real = helper + ".real";
        // The large text begins with the same two valid lines, 16 bytes, and has 5016 in all, so
        // its size alone is the reason to refuse it.
        const QByteArray text = kind == "large" ? "build 1\nowner 5\n" + QByteArray(5000, '#') : "build 1\nowner 5\n";
        const auto write = [&text](const QByteArray &to) {
            QFile file(QFile::decodeName(to));
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        // The target is a root-owned 0644 file, fit to be read by itself, so the refusal can only
        // come from the link.
        if (kind == "link") {
            QVERIFY(write(real));
            QCOMPARE(chmod(real.constData(), 0644), 0);
            QCOMPARE(symlink(real.constData(), path.constData()), 0);
        } else if (kind == "fifo") {
            // A plain blocking open of a FIFO without a writer would wait forever, so this case
            // also shows that the reader does not hang.
            QCOMPARE(mkfifo(path.constData(), 0644), 0);
        } else if (kind != "none") {
            QVERIFY(write(path));
            // The mode is set explicitly because the one given at creation depends on the umask.
            QCOMPARE(chmod(path.constData(), kind == "group-writable" ? 0664 : 0644), 0);
            // Any owner other than 0 would do here; the mode stays 0644, so only the owner differs
            // from the accepted case.
            if (kind == "other owner")
                QCOMPARE(chown(path.constData(), 65534, 65534), 0);
        }
        InstalledHelperRecord record;
        QCOMPARE(ReadInstalledHelperRecord(helper.toStdString(), record), read);
        // Owner 5 comes from the record's text, not from the file, which belongs to uid 0.
        if (read)
            QVERIFY(record.ownerKnown && record.owner == 5 && record.build == "1");
    }
};

QTEST_GUILESS_MAIN(tst_InstalledHelperRecord)
#include "tst_InstalledHelperRecord.moc"
