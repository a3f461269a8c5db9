// The size limit of the data-file reader (a file of exactly the limit is
// taken, one byte more is not) and the names a file is kept aside under.

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const qint64 kLimit = 8;

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

class tst_RegularFile : public QObject
{
    Q_OBJECT

private slots:
    void sizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("one below the limit") << int(kLimit - 1) << true;
        QTest::newRow("at the limit") << int(kLimit) << true;
        QTest::newRow("one over the limit") << int(kLimit + 1) << false;
    }
    void sizeLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = dir.filePath("data");
        const QByteArray content(size, 'x');
        Write(path, content);
        const RegularFileError expected = taken ? RegularFileError::None : RegularFileError::TooLarge;
        QCOMPARE(CheckRegularFile(path, kLimit), expected);
        QByteArray bytes("stale");
        QCOMPARE(ReadRegularFile(path, kLimit, bytes), expected);
        QCOMPARE(bytes, taken ? content : QByteArray());
    }

    // A data folder whose path holds "%" and a digit: every candidate name,
    // the numbered ones too, lies beside the file and starts with its name.
    void asideNameBesideFileWhosePathHoldsPercent()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("show %1 50%2");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/snapshot.tss";
        Write(path, "x");
        QStringList names;
        // The stamp is to the second; a second that turned between two names
        // would start the numbering again, so take another round then.
        for (int round = 0; round < 5 && names.size() < 3; ++round) {
            names.clear();
            for (int i = 0; i < 3; ++i) {
                names << FreeAsideName(path);
                Write(names.last(), "y");
            }
            if (names.at(2) != names.at(0).chopped(4) + "-2.bak")
                names.clear();
        }
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.at(1), names.at(0).chopped(4) + "-1.bak");
        for (const QString &name : qAsConst(names)) {
            QVERIFY2(name.startsWith(path + "."), qPrintable(name));
            QCOMPARE(QFileInfo(name).absolutePath(), folder);
        }
        const QString moved = MoveFileAside(path);
        QVERIFY2(moved.startsWith(path + ".") && !names.contains(moved), qPrintable(moved));
        QVERIFY(QFileInfo::exists(moved) && !QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(tst_RegularFile)
#include "tst_RegularFile.moc"
