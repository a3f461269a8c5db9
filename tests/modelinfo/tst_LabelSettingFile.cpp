/*
 * Checks the label list of CModelInfo and its file: the bytes a save writes, what a read accepts
 * or rejects, and which changes reach the disk. init() gives each test function and each data row
 * a fresh data folder, and the CModelInfo made in the test finds its label file there. The tests
 * either change records and look at the file, or write a file by hand and look at the records.
 * Import and start-up are watched through a RecordingEventSink and a FakeNetworkManagerLink, which
 * have to exist before the call they record. The last test feeds a network layout to the list and
 * checks makers and snapshot flags.
 */
#include "CModelInfo.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "ModelInfoTestSupport.h"
#include "RecordingEventSink.h"

#include <QtTest>

// The label list and the label-setting file.
class tst_LabelSettingFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writtenLayout();
    void roundTrip();
    void readResults_data();
    void readResults();
    void firstStartIsNoError_data();
    void firstStartIsNoError();
    void fieldRules_data();
    void fieldRules();
    void iconNames_data();
    void iconNames();
    void changeOperations();
    void snapshotFlag();
    void damagedFileKeptAside_data();
    void damagedFileKeptAside();
    void cleanFileNotKeptAside();
    void failedWriteReported();
    void defaults();
    void placements();

private:
    TestDataHome *m_home = nullptr;
};

// The UTF-8 byte order mark. A save puts it first; a read takes a file with or without it.
static const QByteArray kBom("\xEF\xBB\xBF");
// A save starts with exactly these lines. A read wants the type and the version to match in full,
// so "TOPOLA_LABELS" or "1.1" is a header error, while blanks around the equals sign may be
// missing.
static const QByteArray kHeader("[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\nVERSION = 1.0\r\n\r\n[USER_SETTING]\r\n");

// Takes the last three bytes as six hex digits. placements() relies on addresses with this prefix
// being recognised as the maker's own.
static QByteArray MakerMac(const char *tail)
{
    return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + tail);
}

void tst_LabelSettingFile::init()
{
    m_home = new TestDataHome;
    QVERIFY(m_home->IsValid());
}

// Qt Test calls this after a failed check too, so the temporary folder goes in either case and the
// next row starts without a label file.
void tst_LabelSettingFile::cleanup()
{
    delete m_home;
    m_home = nullptr;
}

void tst_LabelSettingFile::writtenLayout()
{
    CModelInfo info;
    // Inserted out of order; 0x80 sorts after 0x7f (bytes compare unsigned).
    QVERIFY(info.ChangeModelName(Mac("80000000000a"), "B"));
    QVERIFY(info.ChangeModelName(Mac("7f000000000b"), "A"));
    QVERIFY(info.ChangeModelLabel(Mac("7f000000000b"), "x"));
    // A new record starts with the flag on and each call flips it, so one call is enough to get an
    // "off" line beside the "on" line.
    info.ChangeModelSnaplShotEnable(Mac("80000000000a"));

    // The fields are label, icon, maker, model name and snapshot flag. An unset text is still
    // written, as an empty pair of quotes, and a blank line ends the file.
    const QByteArray expected = kBom + kHeader
        + "7f000000000b = \"x\", \"\", \"\", \"A\", on\r\n"
          "80000000000a = \"\", \"\", \"\", \"B\", off\r\n"
          "\r\n";
    QCOMPARE(ReadAll(m_home->LabelFile()), expected);
    // After a write the list in memory is in file order.
    const QList<ModelLabelInfo> list = info.GetModelLabelInfoList();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).GetMacAddress(), Mac("7f000000000b"));
}

void tst_LabelSettingFile::roundTrip()
{
    const QByteArray mac = Mac("0050c2010203");
    // Holds the characters the format treats specially: the comma, the backslash and the quote,
    // which are escaped, and a tab, which is not kept. The backslash at the end would hide the
    // closing quote if it were written without an escape.
    const QString tricky = QStringLiteral("a,b\\c\"d\te\\");
    {
        CModelInfo info;
        QVERIFY(info.ChangeModelName(mac, QStringLiteral("Model, \"X\"")));
        QVERIFY(info.ChangeModelLabel(mac, tricky));
        QVERIFY(info.ChangeModelIcon(mac, QStringLiteral("B01_speaker.png")));
        // A backslash right before a comma is written as two escapes in a row. A reader that took
        // the comma as a separator here would cut the field in two.
        QVERIFY(info.ChangeModelMaker(mac, QString::fromUtf8("Nätverk\\, AB")));
        QCOMPARE(info.SaveLabelSettingFile(), 0);
    }
    QVERIFY(ReadAll(m_home->LabelFile()).contains("\"a\\,b\\\\c\\\"d e\\\\\""));

    // A second object starts with an empty list, so what it returns has come from the file and not
    // from memory.
    CModelInfo again;
    QCOMPARE(again.ReadLabelSettingFile(), 0);
    ModelLabelInfo read;
    QCOMPARE(again.GetModelLabelInfo(mac, read), 0);
    QCOMPARE(read.GetMacAddress(), mac);
    QCOMPARE(read.GetLabel(), QStringLiteral("a,b\\c\"d e\\")); // the tab comes back as a blank
    QCOMPARE(read.GetIcon(), QStringLiteral("B01_speaker.png"));
    QCOMPARE(read.GetMaker(), QString::fromUtf8("Nätverk\\, AB"));
    QCOMPARE(read.GetModelName(), QStringLiteral("Model, \"X\""));
    QCOMPARE(read.GetSnapshotEnabled(), true);
}

void tst_LabelSettingFile::readResults_data()
{
    QTest::addColumn<QByteArray>("content"); // "-": no file
    QTest::addColumn<int>("result");
    // The program event that an import or a start-up raises for this file, 0 for none. It follows
    // the result: 0x25 for a header error, 0x26 for an invalid line, 0x27 for a duplicate address.
    // A missing file has an error result but no event.
    QTest::addColumn<int>("event");
    QTest::addColumn<QStringList>("macs"); // records read, in order

    const QByteArray a = "001122334455 = \"A\", \"\", \"\", \"\", on\r\n";
    const QByteArray b = "00112233445a = \"B\", \"\", \"\", \"\", on\r\n";
    const QStringList ab = {"001122334455", "00112233445a"};

    QTest::newRow("good") << kBom + kHeader + a + b + "\r\n" << 0 << 0 << ab;
    // replace() works in place, so it needs a copy; kHeader is constant and serves the other rows
    // as well.
    QTest::newRow("no BOM, LF") << QByteArray(kHeader + a + b).replace("\r\n", "\n") << 0 << 0 << ab;
    QTest::newRow("no final line break") << kHeader + a + b.chopped(2) << 0 << 0 << ab;
    QTest::newRow("TYPE without blanks") << QByteArray("[FORMAT]\nTYPE=TOPOLA_LABEL\nVERSION=1.0\n[USER_SETTING]\n") + a
                                         << 0 << 0 << QStringList{"001122334455"};
    QTest::newRow("missing file") << QByteArray("-") << CModelInfo::kLabelFileOpenError << 0 << QStringList();
    // An empty file is there and can be opened, so it counts as a bad header and not as a missing
    // file.
    QTest::newRow("empty file") << QByteArray() << CModelInfo::kLabelFileHeaderError << 0x25 << QStringList();
    QTest::newRow("TYPE one letter more") << QByteArray(kHeader).replace("TOPOLA_LABEL", "TOPOLA_LABELS") + a
                                          << CModelInfo::kLabelFileHeaderError << 0x25 << QStringList();
    QTest::newRow("snapshot type") << QByteArray(kHeader).replace("TOPOLA_LABEL", "NETWORK_SNAPSHOT") + a
                                   << CModelInfo::kLabelFileHeaderError << 0x25 << QStringList();
    QTest::newRow("version 1.1") << QByteArray(kHeader).replace("1.0", "1.1") + a << CModelInfo::kLabelFileHeaderError
                                 << 0x25 << QStringList();
    QTest::newRow("format lower case") << QByteArray(kHeader).replace("[FORMAT]", "[format]") + a
                                       << CModelInfo::kLabelFileHeaderError << 0x25 << QStringList();
    QTest::newRow("two lines only") << QByteArray("[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\n")
                                    << CModelInfo::kLabelFileHeaderError << 0x25 << QStringList();
    // A bad line costs only itself: the reading goes on, and the good line after it still becomes
    // a record.
    QTest::newRow("unquoted label") << kHeader + "001122334455 = A, \"\", \"\", \"\", on\r\n" + b
                                    << CModelInfo::VRD_ERR_LBLFILE_WARDATA << 0x26 << QStringList{"00112233445a"};
    // The first record line is well formed, but it stands before [USER_SETTING] and is therefore
    // dropped and counted as invalid.
    QTest::newRow("line before section") << QByteArray("[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\nVERSION = 1.0\r\n") + a
                                                + "[USER_SETTING]\r\n" + b
                                         << CModelInfo::VRD_ERR_LBLFILE_WARDATA << 0x26 << QStringList{"00112233445a"};
    // Another section ends the user settings, so the good line below it is not read and the file
    // counts as having invalid data.
    QTest::newRow("other section") << kHeader + a + "[OTHER]\r\n" + b << CModelInfo::VRD_ERR_LBLFILE_WARDATA << 0x26
                                   << QStringList{"001122334455"};
    QTest::newRow("bad MAC key") << kHeader + "00112233445g = \"A\"\r\n" + b << CModelInfo::VRD_ERR_LBLFILE_WARDATA
                                 << 0x26 << QStringList{"00112233445a"};
    QTest::newRow("no equals sign") << kHeader + "001122334455 \"A\"\r\n" + b << CModelInfo::VRD_ERR_LBLFILE_WARDATA
                                    << 0x26 << QStringList{"00112233445a"};
    // The address ending in 5a stands before the one ending in 55, so the expected list also shows
    // that a read keeps the order of the file and does not sort. 5A and 5a are the same address.
    QTest::newRow("duplicate MAC mixed case")
        << kHeader + b + "00112233445A = \"second\", \"\", \"\", \"\", off\r\n" + "001122334455 = \"third\"\r\n"
        << CModelInfo::kLabelFileDuplicateMac << 0x27 << QStringList{"00112233445a", "001122334455"};
    // This row and the next differ in the order of the two faults: the first one found decides the
    // result and the event, and a later one of the other kind does not replace it.
    QTest::newRow("invalid before duplicate") << kHeader + "bad line\r\n" + a + a << CModelInfo::VRD_ERR_LBLFILE_WARDATA
                                              << 0x26 << QStringList{"001122334455"};
    QTest::newRow("duplicate before invalid") << kHeader + a + a + "bad line\r\n" << CModelInfo::kLabelFileDuplicateMac
                                              << 0x27 << QStringList{"001122334455"};
}

void tst_LabelSettingFile::readResults()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(int, event);
    QFETCH(QStringList, macs);

    // "-" marks the missing file, since empty content is a row of its own. Nothing has to be
    // deleted for it, as init() has made a new folder.
    if (content != "-")
        QVERIFY(WriteAll(m_home->LabelFile(), content));

    CModelInfo info;
    QCOMPARE(info.ReadLabelSettingFile(), result);
    QStringList read;
    for (const ModelLabelInfo &r : info.GetModelLabelInfoList())
        read << MacBytesToHex(r.GetMacAddress());
    QCOMPARE(read, macs);
    if (QByteArray(QTest::currentDataTag()) == "duplicate MAC mixed case") {
        // The first line's values stay; the next line after it is read.
        QCOMPARE(info.GetModelLabel(Mac("00112233445a")), QStringLiteral("B"));
        QVERIFY(info.GetSnapShotEnable(Mac("00112233445a")));
        QCOMPARE(info.GetModelLabel(Mac("001122334455")), QStringLiteral("third"));
    }

    // The same file imported: the old notifications go, the result becomes a
    // program event, the comparison is recomputed, the window is told.
    RecordingEventSink sink(0x2);
    FakeNetworkManagerLink link;
    // Each answer has a bit of its own, so the mask 0x3 checked below proves that the results of
    // both the deletion and the update were passed on.
    link.deleteMask = 0x2;
    link.updateMask = 0x1;
    // The import returns 0 even for a missing or damaged file; what the read found shows in the
    // event instead.
    QCOMPARE(info.ImportLabelSettingFile(), 0);
    // One deletion for each of the codes 0x25 to 0x27, whatever this file contains, so that a
    // notification from an earlier import does not outlive the file it was about.
    QCOMPARE(link.deleted.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(link.deleted.at(i).mac, QByteArray(6, '\0'));
        QCOMPARE(link.deleted.at(i).code, 0x25 + i);
        QCOMPARE(link.deleted.at(i).port, 0);
    }
    const QList<RecordingEventSink::Event> events = sink.Events();
    QCOMPARE(events.size(), event ? 1 : 0);
    if (event) {
        QCOMPARE(events.at(0).code, event);
        QCOMPARE(events.at(0).mac, QByteArray(6, '\0'));
        QCOMPARE(events.at(0).value, 0);
        QCOMPARE(events.at(0).value2, 7);
    }
    QCOMPARE(link.updates, 1);
    QCOMPARE(link.notified.size(), 1);
    QCOMPARE(link.notified.at(0).first, 0x3);
    QCOMPARE(link.notified.at(0).second, QStringLiteral("Read LabelSetting File."));

    // Start-up reads both files and reports like the import.
    sink.Clear();
    link.notified.clear();
    CModelInfo startup;
    // The return value is the OUI file's error in each row, even where the label file is bad too,
    // so the label result has to be read from the event.
    QCOMPARE(startup.InitModelInfo(), CModelInfo::kOuiFileOpenError); // no oui.txt beside the test programs
    QCOMPARE(sink.Codes(), event ? QList<int>{event} : QList<int>());
    QCOMPARE(link.notified.size(), 1);
    // Start-up notifies once even when there is nothing to report, and the mask is then 0: the
    // bits the fake link answers with reach the import's notification but not this one.
    QCOMPARE(link.notified.at(0).first, event ? 0x2 : 0);
}

// No file is what every first start finds: no error line for it. A file
// that is there but cannot be read still is one.
void tst_LabelSettingFile::firstStartIsNoError_data()
{
    QTest::addColumn<bool>("folder");   // a folder where the file belongs
    QTest::addColumn<int>("errors");
    QTest::newRow("no file") << false << 0;
    QTest::newRow("a folder in its place") << true << 1;
}

void tst_LabelSettingFile::firstStartIsNoError()
{
    QFETCH(bool, folder);
    QFETCH(int, errors);
    // A folder exists under the file's name yet cannot be opened for reading as a file. Unlike a
    // file without read permission, this also fails for root.
    if (folder)
        QVERIFY(QDir().mkpath(m_home->LabelFile()));
    const DebugLines lines;
    CModelInfo info;
    // Both rows give the same result, so a caller cannot tell them apart by it; the difference is
    // in the debug lines alone.
    QCOMPARE(info.ReadLabelSettingFile(), CModelInfo::kLabelFileOpenError);
    QCOMPARE(lines.Count(QStringLiteral("[ERR]")), errors);
    QCOMPARE(lines.Count(QStringLiteral("Label setting file cannot be read")), errors);
}

void tst_LabelSettingFile::fieldRules_data()
{
    QTest::addColumn<QString>("value"); // the text after "001122334455 ="
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("maker");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("snapshot");

    const QString l128(128, QLatin1Char('x'));
    // The address alone is a valid line: the texts are then empty and the snapshot flag is on.
    QTest::newRow("key only") << "" << true << "" << "" << "" << true;
    QTest::newRow("OFF") << "\"L\", \"\", \"M\", \"N\", OFF" << true << "L" << "M" << "N" << false;
    // A field may be left empty without quotes, but text without quotes makes the line invalid, as
    // "model unquoted" shows. The flag is read without regard to upper and lower case.
    QTest::newRow("On") << "\"L\", , , , On" << true << "L" << "" << "" << true;
    // A flag other than on or off is not replaced by a default: the whole line is refused, its
    // good label included.
    QTest::newRow("no") << "\"L\", \"\", \"\", \"\", no" << false << "" << "" << "" << true;
    QTest::newRow("blanks around fields") << "   \"L\"  ,\t\"\" ,  \"M\",\"N\",off  " << true << "L" << "M" << "N" << false;
    QTest::newRow("text after fifth ignored") << "\"L\", \"\", \"\", \"\", off, junk" << true << "L" << "" << "" << false;
    // 128 characters is the longest text. One more refuses the line; the text is not cut to fit.
    QTest::newRow("128 characters") << "\"" + l128 + "\"" << true << l128 << "" << "" << true;
    QTest::newRow("129 characters") << "\"" + l128 + "x\"" << false << "" << "" << "" << true;
    QTest::newRow("maker 128") << "\"\", \"\", \"" + l128 + "\"" << true << "" << l128 << "" << true;
    QTest::newRow("maker 129") << "\"\", \"\", \"" + l128 + "y\"" << false << "" << "" << "" << true;
    QTest::newRow("model unquoted") << "\"L\", \"\", \"\", N" << false << "" << "" << "" << true;
    // A lone quote must not be taken for both the opening and the closing one.
    QTest::newRow("single quote char") << "\"" << false << "" << "" << "" << true;
    QTest::newRow("escaped comma") << "\"a\\,b\", \"\", \"\", \"\", on" << true << "a,b" << "" << "" << true;
    // The literal is split because \x01b would be read as one hex escape. The control character
    // comes back as a blank and does not make the line invalid.
    QTest::newRow("control char in file") << QString("\"a\x01" "b\"") << true << "a b" << "" << "" << true;
}

void tst_LabelSettingFile::fieldRules()
{
    QFETCH(QString, value);
    QFETCH(bool, ok);
    QFETCH(QString, label);
    QFETCH(QString, maker);
    QFETCH(QString, model);
    QFETCH(bool, snapshot);

    ModelLabelInfo record;
    // Parses a single line into a record without a store or a file, so each rule can be tested
    // apart from the header and section checks.
    QCOMPARE(CModelInfo::SetLabelSettingLineData(QStringLiteral("001122334455 =") + value, record), ok);
    // For a refused line only the result is checked; the other columns of those rows are fillers,
    // and no caller can rely on the record's content from this test.
    if (!ok)
        return;
    QCOMPARE(record.GetMacAddress(), Mac("001122334455"));
    QCOMPARE(record.GetLabel(), label);
    QCOMPARE(record.GetMaker(), maker);
    QCOMPARE(record.GetModelName(), model);
    QCOMPARE(record.GetSnapshotEnabled(), snapshot);
}

// An icon has to be a plain file name ending in .png, in upper or lower case. Names with a
// separator, a drive colon or two dots in a row are replaced by the default icon, so that a label
// file cannot point to a picture in another folder.
void tst_LabelSettingFile::iconNames_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << "B01_speaker.png" << "B01_speaker.png";
    QTest::newRow("upper-case suffix") << "MIC.PNG" << "MIC.PNG";
    // No icon is a valid choice and is not turned into the default.
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("parent folder") << "../../.ssh/x.png" << "A00_default.png";
    QTest::newRow("dot dot in name") << "a..png" << "A00_default.png";
    QTest::newRow("absolute") << "/etc/x.png" << "A00_default.png";
    // Two backslashes reach the file, and the reader turns that escape into one, so the name it
    // judges is ..\x.png.
    QTest::newRow("backslash") << "..\\\\x.png" << "A00_default.png";
    QTest::newRow("sub folder") << "sub/x.png" << "A00_default.png";
    QTest::newRow("drive") << "C:x.png" << "A00_default.png";
    QTest::newRow("not png") << "x.svg" << "A00_default.png";
    QTest::newRow("suffix only") << ".png" << "A00_default.png";
}

void tst_LabelSettingFile::iconNames()
{
    QFETCH(QString, icon);
    QFETCH(QString, stored);

    QVERIFY(WriteAll(m_home->LabelFile(),
                     kHeader + "001122334455 = \"L\", \"" + icon.toUtf8() + "\", \"\", \"\", on\r\n"));
    CModelInfo info;
    // Replacing an icon is not an error: the result stays 0 and the rest of the line, such as the
    // label, is kept.
    QCOMPARE(info.ReadLabelSettingFile(), 0);
    ModelLabelInfo record;
    info.GetModelLabelInfo(Mac("001122334455"), record);
    QCOMPARE(record.GetLabel(), QStringLiteral("L"));
    QCOMPARE(record.GetIcon(), stored);
}

void tst_LabelSettingFile::changeOperations()
{
    CModelInfo info;
    const QByteArray mac = Mac("0050c2000001");
    const QString file = m_home->LabelFile();

    // Without a record only the model name creates one.
    QVERIFY(!info.ChangeModelLabel(mac, "L"));
    QVERIFY(!info.ChangeModelIcon(mac, "i.png"));
    QVERIFY(!info.ChangeModelMaker(mac, "M"));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(info.ChangeModelName(mac, "N"));
    QVERIFY(QFileInfo::exists(file));

    // The same text changes nothing and writes nothing.
    QVERIFY(QFile::remove(file));
    // With the file removed, a rewrite would show by bringing it back. The steps below use the
    // same means to see whether something was written.
    QVERIFY(!info.ChangeModelName(mac, "N"));
    // The label of the new record is still empty, so an empty text is the same text.
    QVERIFY(!info.ChangeModelLabel(mac, ""));
    QVERIFY(!QFileInfo::exists(file));

    // A too long text is refused, yet the file is rewritten.
    QVERIFY(info.ChangeModelLabel(mac, "short"));
    QVERIFY(QFile::remove(file));
    // 129 characters is one over the limit. The false tells that the label did not change, not
    // that the disk was left alone.
    QVERIFY(!info.ChangeModelLabel(mac, QString(129, QLatin1Char('z'))));
    QCOMPARE(info.GetModelLabel(mac), QStringLiteral("short"));
    QVERIFY(QFileInfo::exists(file));

    // Reading the file again gives what is in memory.
    QVERIFY(info.ChangeModelMaker(mac, "Maker"));
    const QList<ModelLabelInfo> before = info.GetModelLabelInfoList();
    // A read replaces the list and does not add to it, so the size is still 1 afterwards and not
    // 2.
    QCOMPARE(info.ReadLabelSettingFile(), 0);
    const QList<ModelLabelInfo> after = info.GetModelLabelInfoList();
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.at(0).GetLabel(), before.at(0).GetLabel());
    QCOMPARE(after.at(0).GetMaker(), QStringLiteral("Maker"));
}

void tst_LabelSettingFile::snapshotFlag()
{
    CModelInfo info;
    const QByteArray mac = Mac("0050c2000001");
    const QByteArray null(6, '\0');
    QVERIFY(info.ChangeModelSnaplShotEnable(mac)); // no record: true, nothing written
    QVERIFY(!QFileInfo::exists(m_home->LabelFile()));

    info.ChangeModelName(mac, "N");
    // The null address can have a record like any other, and its flag can be switched off below,
    // but GetSnapShotEnable() does not go by that flag.
    info.ChangeModelName(null, "null record");
    QVERIFY(QFile::remove(m_home->LabelFile()));
    // The return value is the new state of the flag, not whether the call worked: the first call
    // gives false for off, the second true for on. Each of them also writes the file.
    QCOMPARE(info.ChangeModelSnaplShotEnable(mac), false);
    QVERIFY(ReadAll(m_home->LabelFile()).contains("0050c2000001 = \"\", \"\", \"\", \"N\", off"));
    QVERIFY(QFile::remove(m_home->LabelFile()));
    QCOMPARE(info.ChangeModelSnaplShotEnable(mac), true);
    QVERIFY(ReadAll(m_home->LabelFile()).contains("0050c2000001 = \"\", \"\", \"\", \"N\", on"));

    QCOMPARE(info.ChangeModelSnaplShotEnable(null), false);
    QCOMPARE(info.GetSnapShotEnable(null), true); // the null MAC always takes part
    // An address without a record takes part in the snapshot by default.
    QCOMPARE(info.GetSnapShotEnable(Mac("0050c2999999")), true);
    // The flag was on after the second call, so this one switches it off; the check below then
    // shows that for an ordinary address the stored flag counts.
    info.ChangeModelSnaplShotEnable(mac);
    QCOMPARE(info.GetSnapShotEnable(mac), false);
}

void tst_LabelSettingFile::damagedFileKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");

    QTest::newRow("bad header") << QByteArray("[FORMAT]\r\nTYPE = SOMETHING\r\nVERSION = 1.0\r\n[USER_SETTING]\r\n"
                                              "001122334455 = \"precious\", \"\", \"\", \"\", on\r\n")
                                << CModelInfo::kLabelFileHeaderError;
    QTest::newRow("invalid line") << kHeader + "001122334455 = precious, \"\", \"\", \"\", on\r\n"
                                  << CModelInfo::VRD_ERR_LBLFILE_WARDATA;
    QTest::newRow("duplicate") << kHeader + "001122334455 = \"a\"\r\n001122334455 = \"b\"\r\n"
                               << CModelInfo::kLabelFileDuplicateMac;
    // The byte e9 on its own is not valid UTF-8. The read still gives 0, but a rewrite could not
    // bring that byte back, so this file needs a copy although no error was reported.
    QTest::newRow("not UTF-8") << kHeader + "001122334455 = \"caf\xe9\"\r\n" << 0;
}

void tst_LabelSettingFile::damagedFileKeptAside()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);

    const QString file = m_home->LabelFile();
    QVERIFY(WriteAll(file, content));
    CModelInfo info;
    QCOMPARE(info.ReadLabelSettingFile(), result);
    // This change causes the first rewrite. Without a copy it would replace the old content,
    // including lines the read had dropped.
    QVERIFY(info.ChangeModelName(Mac("0050c2000001"), "N"));

    QDir dir(m_home->DataFolder());
    // The middle part of the copy's name is left open, so the pattern holds only its fixed start
    // and end.
    const QStringList kept = dir.entryList({"label_setting.tsl.*.bak"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(ReadAll(dir.filePath(kept.at(0))), content);
    // The rewritten file has a good header again, also in the row where the old one was bad.
    QVERIFY(ReadAll(file).startsWith(kBom + kHeader));

    // Only the first rewrite keeps the old file.
    QVERIFY(info.ChangeModelName(Mac("0050c2000001"), "N2"));
    QCOMPARE(dir.entryList({"label_setting.tsl.*.bak"}, QDir::Files).size(), 1);
}

void tst_LabelSettingFile::cleanFileNotKeptAside()
{
    // Byte for byte in the form a save writes, so the read finds nothing that a rewrite would lose
    // and no copy is due.
    QVERIFY(WriteAll(m_home->LabelFile(), kBom + kHeader + "001122334455 = \"a\", \"\", \"\", \"\", on\r\n\r\n"));
    CModelInfo info;
    QCOMPARE(info.ReadLabelSettingFile(), 0);
    QVERIFY(info.ChangeModelLabel(Mac("001122334455"), "b"));
    QCOMPARE(QDir(m_home->DataFolder()).entryList({"*.bak"}, QDir::Files).size(), 0);

    // A file that was never read is kept before the first rewrite replaces it.
    CModelInfo unread;
    // This object has not read the file, so its list knows nothing of the record in it, and the
    // rewrite would drop that record without a trace.
    QVERIFY(unread.ChangeModelName(Mac("001122334466"), "N"));
    QCOMPARE(QDir(m_home->DataFolder()).entryList({"*.bak"}, QDir::Files).size(), 1);
}

void tst_LabelSettingFile::failedWriteReported()
{
    // The data folder's place is taken by a file: nothing can be written.
    const QString folder = m_home->DataFolder();
    // A file in the folder's place stops the write for root as well, which taking away permissions
    // would not.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(WriteAll(folder, "not a folder"));
    CModelInfo info;
    // Makes a record in memory without writing, so the save below is the first attempt to reach
    // the disk.
    info.SetLabelSettingDefaultModelName(Mac("001122334455"), "N");
    QCOMPARE(info.SaveLabelSettingFile(), CModelInfo::kLabelFileWriteError);
    QCOMPARE(ReadAll(folder), QByteArray("not a folder"));
    // The change stays in memory.
    QVERIFY(info.ChangeModelLabel(Mac("001122334455"), "L"));
    QCOMPARE(info.GetModelLabel(Mac("001122334455")), QStringLiteral("L"));
}

// Default names fill gaps without a write: they create a missing record or complete one without a
// model name, but do not replace a name that is there.
void tst_LabelSettingFile::defaults()
{
    CModelInfo info;
    const QByteArray a = MakerMac("000001");
    const QByteArray b = MakerMac("000002");
    const QByteArray dante = Mac("001dc1000003");

    info.SetLabelSettingDefaultModelName(a, "KMT420-8G");
    info.SetLabelSettingDefaultModelName(a, "other"); // an existing model name stays
    info.ChangeModelName(b, QString()); // a record without model name
    // The removal succeeds only if the change above wrote the file. From here on, a new file would
    // mean that setting a default had written it.
    QVERIFY(QFile::remove(m_home->LabelFile()));
    info.SetLabelSettingDefaultModelName(b, "HTQ50");
    QCOMPARE(info.GetModelLabelInfoList().size(), 2);
    ModelLabelInfo r;
    info.GetModelLabelInfo(a, r);
    QCOMPARE(r.GetModelName(), QStringLiteral("KMT420-8G"));
    QVERIFY(r.GetSnapshotEnabled());
    info.GetModelLabelInfo(b, r);
    QCOMPARE(r.GetModelName(), QStringLiteral("HTQ50"));
    QVERIFY(!QFileInfo::exists(m_home->LabelFile())); // defaults do not write

    // After the snapshot is read, label records take the device's model name.
    info.ChangeModelLabel(b, "x");
    QVERIFY(QFile::remove(m_home->LabelFile()));
    info.SetLabelSettingDefaultModelName(dante, QString());
    // The device's name goes into the model data first; InitLabelSettingData() then brings it into
    // the label record, in memory only, as the missing file below shows.
    info.SetModelDataModelName(dante, "Stage-Left");
    QCOMPARE(info.InitLabelSettingData(), 0);
    info.GetModelLabelInfo(dante, r);
    QCOMPARE(r.GetModelName(), QStringLiteral("Stage-Left"));
    QVERIFY(!QFileInfo::exists(m_home->LabelFile()));
}

// Feeds six links to UpdateModelLabelInfoList() and checks what it derives for each device: the
// maker from the address, and the snapshot flag from the device and its place in the network.
void tst_LabelSettingFile::placements()
{
    FakeMainWindow window;
    const QByteArray pc = Mac("0050c2000099");
    // The adapter's address tells the update which entry is the PC itself, whose flag is switched
    // off below.
    window.SetNetworkIF("eth0", pc);
    QTemporaryDir dir;
    // The only prefix listed is 0050C2, which covers the phone, the laptop and the PC. The maker
    // name expected for the switch therefore cannot come from this file.
    QVERIFY(WriteAll(dir.path() + "/oui.txt", "heading\r\n0050C2     (base 16)\t\tIEEE REGISTRATION AUTHORITY\r\n"));

    CModelInfo info;
    QCOMPARE(info.ReadOuiFile(dir.path() + "/oui.txt"), 0);
    const QByteArray ap = MakerMac("0000a1");
    const QByteArray sw = MakerMac("0000a2");
    const QByteArray ownOnAp = MakerMac("0000a3");
    const QByteArray phone = Mac("0050c2000001");
    const QByteArray laptop = Mac("0050c2000002");
    info.SetModelDataModelName(ap, "HTQ50");
    info.SetModelDataModelName(sw, "KMT420-8G");
    info.SetModelDataModelName(ownOnAp, "KMT999");
    // The laptop has a record before the update, unlike the phone, so it shows what the update
    // fills in and what it leaves as the user set it.
    info.ChangeModelName(laptop, "Laptop");
    info.ChangeModelSnaplShotEnable(laptop); // off
    info.ChangeModelMaker(laptop, "");

    // Each entry reads parent, port, device. phone and ownOnAp have the same parent and the same
    // port -1, so their different flags below come from the device itself and not from its place.
    QList<FakeCompareEntry> entries = {{pc, 1, sw}, {sw, 2, ap}, {ap, -1, phone}, {ap, -1, ownOnAp},
                                       {sw, 3, laptop}, {sw, 4, pc}};
    QCOMPARE(info.UpdateModelLabelInfoList(entries), 0);

    auto record = [&](const QByteArray &mac) {
        ModelLabelInfo r;
        info.GetModelLabelInfo(mac, r);
        return r;
    };
    QCOMPARE(record(sw).GetMaker(), QStringLiteral("Kalvex Corporation"));
    QCOMPARE(record(sw).GetSnapshotEnabled(), true);
    QCOMPARE(record(phone).GetMaker(), QStringLiteral("IEEE REGISTRATION AUTHORITY"));
    QCOMPARE(record(phone).GetSnapshotEnabled(), false); // wireless side of an access point
    QCOMPARE(record(ownOnAp).GetSnapshotEnabled(), true); // the maker's own make wins
    QCOMPARE(record(laptop).GetMaker(), QStringLiteral("IEEE REGISTRATION AUTHORITY")); // empty maker filled
    QCOMPARE(record(laptop).GetModelName(), QStringLiteral("Laptop"));
    QCOMPARE(record(laptop).GetSnapshotEnabled(), false); // no rule applies: unchanged
    QCOMPARE(record(pc).GetSnapshotEnabled(), false);     // the PC's own adapter
    // One record for each device: sw, ap, phone, ownOnAp, laptop and pc. The laptop's earlier
    // record is reused, and the PC counts once although it is a parent in one entry and a device
    // in another.
    QCOMPARE(info.GetModelLabelInfoList().size(), 6);
}

QTEST_GUILESS_MAIN(tst_LabelSettingFile)
#include "tst_LabelSettingFile.moc"
