/*
 * Covers the table that maps three-byte address prefixes to vendor names: which files are accepted
 * as a listing, how one line becomes an entry, and how a full MAC address is looked up. A file
 * that can't be used yields kOuiFileOpenError and leaves the table empty, whereas a bad line
 * inside a readable file only ends the reading and keeps the entries before it. Line parsing is
 * also tested directly through the static SetOuiLineData, which fills a table given by the caller.
 * The maker's own prefixes are answered without any listing.
 */
#include "CModelInfo.h"
#include "FifoFeeder.h"
#include "ModelInfoTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The vendor table read from the IEEE listing.
class tst_OuiFile : public QObject
{
    Q_OBJECT

private slots:
    void fixture();
    void missingFile();
    void notARegularFile_data();
    void notARegularFile();
    void lines_data();
    void lines();
    void headingLineIsNotParsed();
    void makerPrefixWithoutTable();
    void debianListing();
};

static QString FixturePath()
{
    return QStringLiteral(TESS_MODELINFO_DATA "/oui-fixture.txt");
}

void tst_OuiFile::fixture()
{
    CModelInfo info;
    QCOMPARE(info.ReadOuiFile(FixturePath()), 0); // the bad line stops reading, yet the file counts as read
    QCOMPARE(info.GetOuiEntryCount(), 4);

    // CR LF and blanks and tabs around the name are gone; inner blanks stay.
    QCOMPARE(info.GetOuiVendorName(Mac("002272010203")), QStringLiteral("American Micro-Fuel Device Corp."));
    // The first of two entries with one prefix wins.
    QCOMPARE(info.GetOuiVendorName(Mac("0050c2aabbcc")), QStringLiteral("IEEE REGISTRATION AUTHORITY"));
    // Read as UTF-8.
    QCOMPARE(info.GetOuiVendorName(Mac("a4b1c2000001")),
             QString::fromUtf8("Svenska N\xc3\xa4tverk \xe6\x97\xa5\xe6\x9c\xac AB"));
    // Nothing after the bad line was read.
    QCOMPARE(info.GetOuiVendorName(Mac("112233000001")), QString());
    QCOMPARE(info.GetOuiVendorName(Mac("0022720102")), QString()); // 5 bytes: no MAC
    QCOMPARE(info.GetOuiVendorName(Mac("999999000001")), QString());
}

// A good listing is loaded first, so the count of 0 shows that a failed read drops the earlier
// entries instead of keeping stale ones.
void tst_OuiFile::missingFile()
{
    QTemporaryDir dir;
    CModelInfo info;
    QCOMPARE(info.ReadOuiFile(FixturePath()), 0);
    QCOMPARE(info.ReadOuiFile(dir.path() + QStringLiteral("/oui.txt")), CModelInfo::kOuiFileOpenError);
    QCOMPARE(info.GetOuiEntryCount(), 0);
    QCOMPARE(info.GetOuiVendorName(Mac("002272010203")), QString());
    // The program folder holds no listing for the test programs.
    QCOMPARE(info.ReadOuiFile(), CModelInfo::kOuiFileOpenError);
}

// What takes the listing's place is refused without being read: a FIFO
// would hold the start until some writer came, /dev/zero would fill the memory.
void tst_OuiFile::notARegularFile_data()
{
    // The text selects the branch in notARegularFile; "large" has no test of its own there and is
    // handled by the final else.
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("link to /dev/zero") << "zero";
    QTest::newRow("folder") << "folder";
    QTest::newRow("over the size limit") << "large";
}

void tst_OuiFile::notARegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("oui.txt"));
    QFile fixture(FixturePath());
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    std::unique_ptr<FifoFeeder> fifo;
    if (kind == QLatin1String("fifo")) {
        // The FIFO is offered the contents of the good listing, so a refusal can't be put down to
        // bad data.
        fifo = std::make_unique<FifoFeeder>(path, fixture.readAll());
        QVERIFY(fifo->made);
    } else if (kind == QLatin1String("zero")) {
        // QFile::link takes the target first and the name of the link second.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // Starts as a valid listing and is then grown to one byte over the limit, so its size is
        // the only ground for refusing it. The inner block closes the file before the store reads
        // it.
        QVERIFY(QFile::copy(FixturePath(), path));
        QFile large(path);
        QVERIFY(large.open(QIODevice::ReadWrite));
        QVERIFY(large.resize(CModelInfo::kMaxOuiFileBytes + 1));
    }
    CModelInfo info;
    // Fills the table first, so that the zero count below proves it was emptied by the refused
    // path.
    QCOMPARE(info.ReadOuiFile(FixturePath()), 0);
    QCOMPARE(info.ReadOuiFile(path), CModelInfo::kOuiFileOpenError);
    QCOMPARE(info.GetOuiEntryCount(), 0);
    // Only the FIFO row has a feeder; in the others the pointer is null. A count of 0 confirms
    // that the reader took nothing from the pipe.
    if (fifo)
        QCOMPARE(fifo->fed.load(), 0);
}

void tst_OuiFile::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("vendor");

    // Result 0 covers two outcomes: a line without the exact "(base 16)" marker is skipped, and a
    // good line adds an entry. The empty prefix column tells them apart.
    QTest::newRow("hex line ignored") << "00-22-72   (hex)\t\tX Corp" << 0 << "" << "";
    QTest::newRow("address line ignored") << "\t\t\t\tFerndale  WA" << 0 << "" << "";
    QTest::newRow("marker case matters") << "002272  (BASE 16)  X" << 0 << "" << "";
    QTest::newRow("plain") << "00D0EF     (base 16)\t\tIGT" << 0 << "00d0ef" << "IGT";
    QTest::newRow("lower-case digits") << "a0b1c2 (base 16) Lower" << 0 << "a0b1c2" << "Lower";
    QTest::newRow("empty vendor") << "0a0b0c (base 16)" << 0 << "0a0b0c" << "";
    // Only the first six characters form the prefix: "0011223" gives 001122, and the 3 is passed
    // over without an error.
    QTest::newRow("after the sixth not looked at") << "0011223 (base 16) Seven" << 0 << "001122" << "Seven";
    QTest::newRow("non-hex letter") << "00G0EF (base 16) Bad" << CModelInfo::kOuiLineError << "" << "";
    QTest::newRow("too short") << "00D0E (base 16) Bad" << CModelInfo::kOuiLineError << "" << "";
    // Number parsers such as QString::toInt accept a leading sign and would read "+f" as 15, so
    // each character has to be checked as a digit.
    QTest::newRow("sign is no digit") << "+fD0EF (base 16) Bad" << CModelInfo::kOuiLineError << "" << "";
    // QByteArray::fromHex skips characters that aren't hex digits, so decoding alone would not
    // notice the blank.
    QTest::newRow("inner blank") << "00 D0EF (base 16) Bad" << CModelInfo::kOuiLineError << "" << "";
    QTest::newRow("no prefix") << "(base 16) Bad" << CModelInfo::kOuiLineError << "" << "";
}

void tst_OuiFile::lines()
{
    QFETCH(QString, line);
    QFETCH(int, result);
    QFETCH(QString, prefix);
    QFETCH(QString, vendor);

    OuiTable table;
    QCOMPARE(CModelInfo::SetOuiLineData(line, table), result);
    // An empty prefix in the row means that no entry may be added, which holds for skipped lines
    // and for faulty ones alike.
    QCOMPARE(table.Count(), prefix.isEmpty() ? 0 : 1);
    if (!prefix.isEmpty()) {
        QCOMPARE(table.GetEntries().at(0).GetPrefix(), QByteArray::fromHex(prefix.toLatin1()));
        QCOMPARE(table.FindVendorName(QByteArray::fromHex(prefix.toLatin1())), vendor);
    }
}

void tst_OuiFile::headingLineIsNotParsed()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/oui.txt");
    // The file's only line is a well-formed entry, so a count of 0 can only mean that the first
    // line is passed over whatever it holds.
    QVERIFY(WriteAll(path, "002272     (base 16)\t\tOnly In The Heading\r\n"));
    CModelInfo info;
    QCOMPARE(info.ReadOuiFile(path), 0);
    QCOMPARE(info.GetOuiEntryCount(), 0);
}

// No listing is read here, so the vendor name for both maker prefixes must come from the program
// itself.
void tst_OuiFile::makerPrefixWithoutTable()
{
    CModelInfo info;
    // The compiler joins the two literals into one text of 12 hex digits.
    const QByteArray maker = QByteArray::fromHex(TESS_MAKER_OUI_1 "010203");
    const QByteArray maker2 = QByteArray::fromHex(TESS_MAKER_OUI_2 "010203");
    QCOMPARE(info.GetOuiVendorName(maker), QStringLiteral("Kalvex Corporation"));
    QCOMPARE(info.GetOuiVendorName(maker2), QStringLiteral("Kalvex Corporation"));
    QVERIFY(CModelInfo::IsMakerOui(maker));
    QVERIFY(!CModelInfo::IsMakerOui(Mac("001dc1010203")));
}

void tst_OuiFile::debianListing()
{
    const QString path = qEnvironmentVariable("TESS_BINARY_DIR") + QStringLiteral("/bin/oui.txt");
    // The listing is optional in a build tree, so its absence skips the test and doesn't fail it.
    if (!QFileInfo::exists(path))
        QSKIP("no bin/oui.txt in the build tree (package ieee-data missing at configure time)");

    // Count the listing's "(base 16)" lines independently of the reader.
    int expected = 0;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        while (!f.atEnd()) {
            if (f.readLine().contains("(base 16)"))
                ++expected;
        }
    }
    // Guards against an empty or cut-off listing, for which a comparison of two small counts would
    // pass and prove little.
    QVERIFY(expected > 20000);

    CModelInfo info;
    QCOMPARE(info.ReadOuiFile(path), 0);
    // Lines are counted, not distinct prefixes, so a prefix listed twice must also take up two
    // entries in the table.
    QCOMPARE(info.GetOuiEntryCount(), expected);
    // Only the start of one name and the presence of another are checked, since the exact wording
    // depends on the installed listing.
    QVERIFY(info.GetOuiVendorName(Mac("001dc1000001")).startsWith(QLatin1String("Audinate")));
    QVERIFY(!info.GetOuiVendorName(Mac("00d0ef000001")).isEmpty());
}

QTEST_GUILESS_MAIN(tst_OuiFile)
#include "tst_OuiFile.moc"
