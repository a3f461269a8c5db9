/*
 * Checks what CSnapshot writes to its file, what it reads back, and which results and events come
 * of it. A test fills the fake store with live lists and records, saves, and compares the bytes or
 * lines written; reading is checked through the snapshot list, the comments and the store's log of
 * setter calls. init() and cleanup() run around each data row as well, so a row starts with an
 * empty data folder, a new store and a new CSnapshot. The window and the event sink live as long
 * as the test object.
 */
#include "CSnapshot.h"
#include "FakeMainWindow.h"
#include "FakeModelStore.h"
#include "RecordingEventSink.h"

#include <QtTest>

#include <memory>

using Terminals = QList<CSnapshot::Terminal>;
// addColumn() and QFETCH pass values through QVariant, which needs the list types known to the
// metatype system.
Q_DECLARE_METATYPE(QList<ConnectInfo>)
Q_DECLARE_METATYPE(Terminals)

namespace {

// The PC's own adapter address, given to the window in init(). The rows below use it to mark where
// the tree starts; the numeric order of the other addresses decides the line order they expect, kA
// (0a) before kB (0b) before kX (10).
const QByteArray kPc = Mac("0000000000cc");
const QByteArray kA = Mac("00000000000a");
const QByteArray kB = Mac("00000000000b");
const QByteArray kD = Mac("00000000000d");
const QByteArray kE = Mac("00000000000e");
const QByteArray kW = Mac("00000000000f");
const QByteArray kX = Mac("000000000010");
const QByteArray kY = Mac("000000000011");
const QByteArray kT1 = Mac("0000000000f1");
const QByteArray kT2 = Mac("0000000000f2");

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to the caller.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of one section of a written file.
QStringList SectionLines(const QString &path, const QString &header)
{
    QStringList lines = QString::fromUtf8(ReadAll(path)).split(QLatin1Char('\n'));
    QStringList out;
    const int start = lines.indexOf(header);
    // A section ends at its first empty line. The test on start is needed because indexOf() gives
    // -1 for a missing header: i would then begin at 0 and collect lines from the top of the file.
    for (int i = start + 1; start >= 0 && i < lines.size() && !lines.at(i).isEmpty(); ++i)
        out << lines.at(i);
    return out;
}

// In the rows below a count of 0 stands for a terminal not yet confirmed; those are left out of
// the file.
CSnapshot::Terminal Term(const QByteArray &parent, int port, const QByteArray &mac, int count)
{
    return {ConnectInfo(parent, port, mac), count};
}

} // namespace

class tst_SnapshotFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void writeExactFormatAndReadBack();
    void rewriteFromSnapshotKeepsEverything();
    void connectionSection_data();
    void connectionSection();
    void readResults_data();
    void readResults();
    void readValues();
    void namesWithinTheWireField_data();
    void namesWithinTheWireField();
    void headerLines_data();
    void headerLines();
    void changeComment();
    void writeFailureReported();

private:
    void PlaceFixture(const QString &name);

    FakeMainWindow m_window;
    RecordingEventSink m_sink;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<FakeModelStore> m_store;
    std::unique_ptr<CSnapshot> m_snap;
    QString m_path;
};

void tst_SnapshotFile::initTestCase()
{
    // Qt builds its per-user application paths from these two names, so they are set once, before
    // init() asks for a path.
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
}

void tst_SnapshotFile::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    UseDataHome(m_home->path());
    m_path = CSnapshot::GetSnapshotFilePath();
    // Stops the test before anything is written should the path lie outside the temporary home,
    // where it could hit a real snapshot of the user running it.
    QVERIFY(m_path.startsWith(m_home->path()));
    m_store = std::make_unique<FakeModelStore>();
    m_snap = std::make_unique<CSnapshot>();
    m_snap->SetServices(m_store->Services());
    m_window.SetNetworkIF("eth0", kPc);
    // The sink is shared by the whole run, so events of the test before must be dropped here.
    m_sink.Clear();
}

void tst_SnapshotFile::cleanup()
{
    // The CSnapshot goes first because its service callbacks point into the store.
    m_snap.reset();
    m_store.reset();
    m_home.reset();
}

// QFile::copy() does not overwrite, so m_path must be free: callers remove the old file before
// they place another. A failed QVERIFY in here marks the test as failed but returns only from this
// helper, not from the test that called it.
void tst_SnapshotFile::PlaceFixture(const QString &name)
{
    const QString source = qEnvironmentVariable("TESS_SOURCE_DIR") + "/tests/snapshot/fixtures/" + name + ".tss";
    QVERIFY2(QFile::exists(source), qPrintable(source));
    QVERIFY(QFile::copy(source, m_path));
}

void tst_SnapshotFile::writeExactFormatAndReadBack()
{
    // The connection to kPc makes kA the root and is not written itself. The live order is
    // shuffled on purpose: the file has kA's line first, then kB's ports 3 and -1, as -1 counts as
    // the largest unsigned port, and the terminal on port 4 after the connections.
    m_store->SetLive({ConnectInfo(kA, 1, kPc), ConnectInfo(kB, -1, kE), ConnectInfo(kA, 2, kB),
                      ConnectInfo(kB, 3, kD)},
                     {Term(kB, 4, kT1, 1)});
    // Each line break character in a name becomes one blank, so CR LF gives two. Without that, the
    // second name would put a false "[COMMENT]" header on a line of its own.
    m_store->AddRecord(kD, "line1\nline2", "x\r\n[COMMENT]");
    m_store->AddRecord(kA, "KMT420-8G", "core, \"main\"");
    m_store->AddRecord(kE, "", "seen only as a terminal");   // no model name: in neither section
    // Quotes, commas and backslashes in a comment each get a backslash in the file. Names get only
    // the outer quotes, so the inner ones of "core, "main"" stand there bare, and the read below
    // still returns both texts unchanged.
    const QString comment = QStringLiteral("say \"hi\", ok\\");
    // The edit already writes the file, from a snapshot list that is still empty. The save with 0
    // then replaces it with one made from the live lists.
    QCOMPARE(m_snap->ChangeModelComment(kD, comment), 0);
    QCOMPARE(m_snap->SaveSnapshotFile(0), 0);

    // The file starts with the UTF-8 byte order mark, and the last section too ends with an empty
    // line. The hex escape stops at "[" because that is no hex digit; a header starting with A to
    // F would be swallowed into it.
    const QByteArray expected =
        "\xef\xbb\xbf[FORMAT]\n"
        "TYPE = NETWORK_SNAPSHOT\n"
        "VERSION = 1.0\n"
        "\n"
        "[CONNECTION]\n"
        "00000000000a_2 = 00000000000b\n"
        "00000000000b_3 = 00000000000d\n"
        "00000000000b_-1 = 00000000000e\n"
        "00000000000b_4 = 0000000000f1\n"
        "\n"
        "[COMMENT]\n"
        "00000000000d = \"say \\\"hi\\\"\\, ok\\\\\"\n"
        "\n"
        "[MODELTYPE]\n"
        "00000000000a = \"KMT420-8G\"\n"
        "00000000000d = \"line1 line2\"\n"
        "\n"
        "[SYSTEMNAME]\n"
        "00000000000a = \"core, \"main\"\"\n"
        "00000000000d = \"x  [COMMENT]\"\n"
        "\n";
    QCOMPARE(ReadAll(m_path), expected);
    QVERIFY(!QFile::exists(m_path + ".tmp"));

    // Without this the log could hold calls from before the read, and the exact comparison below
    // would mix them in.
    m_store->ClearCalls();
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    // The file does not tell terminals from connections, so kT1 comes back as an ordinary
    // connection of kB.
    const QList<ConnectInfo> back{ConnectInfo(kA, 2, kB), ConnectInfo(kB, 3, kD), ConnectInfo(kB, -1, kE),
                                  ConnectInfo(kB, 4, kT1)};
    QCOMPARE(m_snap->GetSnapConnectInfoList(), back);
    ModelCommentInfo info;
    QCOMPARE(m_snap->GetModelCommentInfo(kD, info), 0);
    QCOMPARE(info.GetComment(), comment);
    // The setter calls follow the order of the file, with the labels set up once at the end. There
    // is no "dante" line because the store answers type 4 for these addresses; readValues() covers
    // type 1.
    QCOMPARE(m_store->Calls(), QStringList({"device 00000000000a 2 00000000000b",
                                            "device 00000000000b 3 00000000000d",
                                            "device 00000000000b -1 00000000000e",
                                            "device 00000000000b 4 0000000000f1",
                                            "model 00000000000a KMT420-8G",
                                            "model 00000000000d line1 line2",
                                            "system 00000000000a core, \"main\"",
                                            "system 00000000000d x  [COMMENT]",
                                            "labels"}));
    QVERIFY(m_sink.Codes().isEmpty());
}

void tst_SnapshotFile::rewriteFromSnapshotKeepsEverything()
{
    // A comment edit rewrites the file from the snapshot list (no live state):
    // connections, the -1 port and the other comments must survive it.
    PlaceFixture("good");
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    const QList<ConnectInfo> before = m_snap->GetSnapConnectInfoList();
    QCOMPARE(before.size(), 2);
    QCOMPARE(m_snap->ChangeModelComment(Mac("001dc1000003"), QStringLiteral("now \"set\", too")), 0);

    // Reading again replaces the lists in memory, so the checks after it look at what reached the
    // file and not at what the edit left in memory.
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    QCOMPARE(m_snap->GetSnapConnectInfoList(), before);
    ModelCommentInfo info;
    m_snap->GetModelCommentInfo(Mac("001dc1000002"), info);
    QCOMPARE(info.GetComment(), QStringLiteral("a,b \"q\" \\"));
    m_snap->GetModelCommentInfo(Mac("001dc1000003"), info);
    QCOMPARE(info.GetComment(), QStringLiteral("now \"set\", too"));
}

void tst_SnapshotFile::connectionSection_data()
{
    QTest::addColumn<QList<ConnectInfo>>("live");
    QTest::addColumn<Terminals>("terminals");
    QTest::addColumn<QStringList>("lines");

    // No entry leads to kPc, so there is no root to walk from: all connections are written,
    // ordered by address, and the terminal is dropped although its count is 1.
    QTest::newRow("pc not connected: every connection, no terminal")
        << QList<ConnectInfo>{ConnectInfo(kX, 1, kY), ConnectInfo(kA, 2, kB)}
        << Terminals{Term(kA, 3, kT1, 1)}
        << QStringList{"00000000000a_2 = 00000000000b", "000000000010_1 = 000000000011"};
    // The walk starts at kA, where the PC hangs on port 1. Nothing links kA to kX, so kX's
    // connection goes, and its terminal kT1 with it.
    QTest::newRow("island and its terminals dropped")
        << QList<ConnectInfo>{ConnectInfo(kA, 1, kPc), ConnectInfo(kX, 1, kY), ConnectInfo(kA, 2, kB)}
        << Terminals{Term(kX, 2, kT1, 1), Term(kA, 5, kT2, 1)}
        << QStringList{"00000000000a_2 = 00000000000b", "00000000000a_5 = 0000000000f2"};
    // The root knows the PC only as an address learned on a port.
    QTest::newRow("pc learned on the root: its tree and terminals, not the pc")
        << QList<ConnectInfo>{ConnectInfo(kX, 1, kY), ConnectInfo(kB, 1, kA), ConnectInfo(kA, 2, kB)}
        << Terminals{Term(kB, 3, kT2, 1), Term(kA, 1, kPc, 1), Term(kX, 2, kT1, 1), Term(kA, 5, kT1, 1)}
        << QStringList{"00000000000a_2 = 00000000000b", "00000000000b_1 = 00000000000a",
                       "00000000000a_5 = 0000000000f1", "00000000000b_3 = 0000000000f2"};
    // With no connections at all, the learned PC address alone makes kA the root, and kA's other
    // terminal is written.
    QTest::newRow("pc learned on a lone switch")
        << QList<ConnectInfo>{}
        << Terminals{Term(kA, 1, kPc, 1), Term(kA, 4, kT1, 1)}
        << QStringList{"00000000000a_4 = 0000000000f1"};
    // The PC's count of 0 does not make kA a root, so the outcome is that of an unconnected PC:
    // the connection stays and the confirmed kT1 is dropped.
    QTest::newRow("pc learned but unconfirmed: not in the tree yet")
        << QList<ConnectInfo>{ConnectInfo(kA, 2, kB)}
        << Terminals{Term(kA, 1, kPc, 0), Term(kA, 4, kT1, 1)}
        << QStringList{"00000000000a_2 = 00000000000b"};
    // kT2 is confirmed but sits on kW, which the test gives type 2, so it is left out; the
    // connection from kA to kW itself stays.
    QTest::newRow("unconfirmed and access-point terminals not written")
        << QList<ConnectInfo>{ConnectInfo(kA, 1, kPc), ConnectInfo(kA, 2, kW)}
        << Terminals{Term(kA, 3, kT1, 0), Term(kW, -1, kT2, 1)}
        << QStringList{"00000000000a_2 = 00000000000f"};
    // kA and kB name each other, so a walk that did not remember visited switches would go round
    // for good. Both directions are written once, and kD behind kB is still reached.
    QTest::newRow("loop between two switches ends")
        << QList<ConnectInfo>{ConnectInfo(kB, 1, kA), ConnectInfo(kA, 2, kB), ConnectInfo(kA, 1, kPc),
                              ConnectInfo(kB, 2, kD)}
        << Terminals{}
        << QStringList{"00000000000a_2 = 00000000000b", "00000000000b_1 = 00000000000a",
                       "00000000000b_2 = 00000000000d"};
    // Compared as unsigned, 10 comes before -1. Both lines of kA stand before the one of kB.
    QTest::newRow("depth first, ports unsigned")
        << QList<ConnectInfo>{ConnectInfo(kA, -1, kE), ConnectInfo(kB, 1, kD), ConnectInfo(kA, 10, kB),
                              ConnectInfo(kA, 9, kPc)}
        << Terminals{}
        << QStringList{"00000000000a_10 = 00000000000b", "00000000000a_-1 = 00000000000e",
                       "00000000000b_1 = 00000000000d"};
}

void tst_SnapshotFile::connectionSection()
{
    QFETCH(QList<ConnectInfo>, live);
    QFETCH(Terminals, terminals);
    QFETCH(QStringList, lines);
    // Has to be set before the save, which asks the store for the type.
    m_store->SetType(kW, 2);
    m_store->SetLive(live, terminals);
    QCOMPARE(m_snap->SaveSnapshotFile(0), 0);
    QCOMPARE(SectionLines(m_path, "[CONNECTION]"), lines);

    // Rewritten from the snapshot, the same lines come out; the PC's own
    // connection never does.
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    // 2 writes from the snapshot list just read, while 0 above took the live lists. The store
    // still holds the live data, so the PC's connection could only come back from there.
    QCOMPARE(m_snap->SaveSnapshotFile(2), 0);
    // Line order is left out of this comparison: terminals were read back as ordinary connections
    // and need no longer stand after the others.
    QStringList expected = lines;
    QStringList written = SectionLines(m_path, "[CONNECTION]");
    expected.sort();
    written.sort();
    QCOMPARE(written, expected);
    QVERIFY(!ReadAll(m_path).contains("0000000000cc"));
}

void tst_SnapshotFile::readResults_data()
{
    // The last two columns count what is held after the read, failed ones included: a bad line
    // does not throw away what was already taken. Result and event go together, 0x30000002 with
    // 0x1c, ...3 with 0x22, ...4 with 0x23 and ...5 with 0x24; a missing file has a result but
    // raises no event.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("event");   // 0: none
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("comments");

    QTest::newRow("good") << "good" << 0 << 0 << 2 << 2;
    QTest::newRow("missing file") << "" << 0x30000001 << 0 << 0 << 0;
    QTest::newRow("not readable (a folder)") << "/" << 0x30000002 << 0x1c << 0 << 0;
    QTest::newRow("header with trailing blank") << "header_trailing_blank" << 0x30000003 << 0x22 << 0 << 0;
    QTest::newRow("header in lower case") << "header_lower_case" << 0x30000003 << 0x22 << 0 << 0;
    QTest::newRow("header too short") << "header_short" << 0x30000003 << 0x22 << 0 << 0;
    QTest::newRow("other version") << "header_version" << 0x30000003 << 0x22 << 0 << 0;
    QTest::newRow("port 0") << "port_zero" << 0x30000004 << 0x23 << 1 << 0;
    QTest::newRow("port not a number") << "port_not_number" << 0x30000004 << 0x23 << 1 << 0;
    QTest::newRow("port -1 unsigned") << "port_unsigned" << 0x30000004 << 0x23 << 1 << 0;
    QTest::newRow("bad MACs and unquoted name") << "bad_mac" << 0x30000004 << 0x23 << 1 << 0;
    // The one comment counted is the overlong one itself: readValues() finds it kept, cut to 128
    // characters.
    QTest::newRow("comment of 129") << "comment_129" << 0x30000004 << 0x23 << 0 << 1;
    QTest::newRow("comment unquoted") << "comment_unquoted" << 0x30000004 << 0x23 << 0 << 1;
    // The result is that of the repeated MAC, not the 0x30000004 a bad port gives. The first text
    // for the MAC is the one kept.
    QTest::newRow("comment MAC twice, then bad port") << "comment_duplicate" << 0x30000005 << 0x24 << 0 << 1;
    QTest::newRow("data line before any section") << "data_before_section" << 0x30000004 << 0x23 << 1 << 0;
    QTest::newRow("unknown section") << "unknown_section" << 0x30000004 << 0x23 << 1 << 0;
    QTest::newRow("lines without = ignored") << "no_equals_ignored" << 0 << 0 << 1 << 0;
    QTest::newRow("CR LF, no BOM") << "crlf_no_bom" << 0 << 0 << 1 << 1;
}

void tst_SnapshotFile::readResults()
{
    QFETCH(QString, fixture);
    QFETCH(int, result);
    QFETCH(int, event);
    QFETCH(int, connections);
    QFETCH(int, comments);

    // Leftovers of an earlier read must go whatever the outcome.
    PlaceFixture("good");
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    QFile::remove(m_path);
    if (fixture == "/")
        QVERIFY(QDir().mkdir(m_path));
    else if (!fixture.isEmpty())
        PlaceFixture(fixture);
    // Drops the calls of the first read, whose "labels" entry would otherwise hide a missing or a
    // wrong one from the read under test.
    m_store->ClearCalls();

    const int r = m_snap->ReadSnapshotFile();
    QCOMPARE(r, result);
    QCOMPARE(m_snap->GetSnapConnectInfoList().size(), connections);
    int found = 0;
    for (const char *hex : {"001dc1000002", "001dc1000003"}) {
        // The marker tells a MAC without a comment, where info stays as it was, from one with an
        // empty comment. In "good" the second address has an empty text and still counts, which
        // gives 2.
        ModelCommentInfo info(Mac("ffffffffffff"), "untouched");
        m_snap->GetModelCommentInfo(Mac(hex), info);
        found += info.GetComment() != "untouched";
    }
    QCOMPARE(found, comments);
    // The labels are set up only after a read that went through to the end.
    QCOMPARE(m_store->Calls().contains("labels"), result == 0);

    m_sink.Clear();
    // The read only returns its result; raising the event is this separate call, whose mask is 2
    // when an event was raised and 0 when not.
    const int mask = m_snap->RegistReadResultEvent(r);
    QCOMPARE(m_sink.Codes(), event ? QList<int>{event} : QList<int>{});
    QCOMPARE(mask, event ? 2 : 0);
    for (const RecordingEventSink::Event &e : m_sink.Events()) {
        QCOMPARE(e.mac, QByteArray(6, '\0'));
        QCOMPARE(e.value, 0);
        QCOMPARE(e.value2, 7);
    }
}

void tst_SnapshotFile::readValues()
{
    // Type 1 is what makes the read pass the model name on as the Dante device name as well.
    m_store->SetType(Mac("001dc1000001"), 1);
    PlaceFixture("good");
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    QCOMPARE(m_snap->GetSnapConnectInfoList(),
             (QList<ConnectInfo>{ConnectInfo(Mac("001dc1000001"), 1, Mac("001dc1000002")),
                                 ConnectInfo(Mac("001dc1000001"), -1, Mac("001dc1000003"))}));
    ModelCommentInfo info;
    m_snap->GetModelCommentInfo(Mac("001dc1000003"), info);
    // An empty comment in the file is a record of its own: the address is filled in, not just the
    // text left blank.
    QCOMPARE(info.GetMacAddr(), Mac("001dc1000003"));
    QCOMPARE(info.GetComment(), QString());
    const QStringList calls = m_store->Calls();
    QVERIFY(calls.contains("model 001dc1000001 KMT420-8G"));
    QVERIFY(calls.contains("dante 001dc1000001 KMT420-8G"));   // a Dante device gets its name too
    QVERIFY(calls.contains("system 001dc1000001 core, \"main\""));

    QFile::remove(m_path);
    PlaceFixture("comment_duplicate");
    QCOMPARE(m_snap->ReadSnapshotFile(), 0x30000005);
    m_snap->GetModelCommentInfo(Mac("001dc1000002"), info);
    QCOMPARE(info.GetComment(), QStringLiteral("first"));

    QFile::remove(m_path);
    PlaceFixture("comment_unquoted");
    m_snap->ReadSnapshotFile();
    m_snap->GetModelCommentInfo(Mac("001dc1000003"), info);
    QCOMPARE(info.GetComment(), QStringLiteral("x"));   // the first of two quoted fields

    QFile::remove(m_path);
    PlaceFixture("comment_129");
    m_snap->ReadSnapshotFile();
    m_snap->GetModelCommentInfo(Mac("001dc1000003"), info);
    // The file's 129 characters are cut to 128 on reading, whereas ChangeModelComment() refuses
    // such a text outright.
    QCOMPARE(info.GetComment(), QString(128, 'y'));
}

// A model or system name is held to the 64 bytes of the switch's field (in
// UTF-8, cut after the last whole character), however long the file's is.
void tst_SnapshotFile::namesWithinTheWireField_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("taken");
    const QString ra = QString::fromUtf8("ラ");   // 3 bytes
    const QString face = QString::fromUtf8("😀");  // 4 bytes, two UTF-16 units
    QTest::newRow("64 bytes") << QString(64, 'm') << QString(64, 'm');
    QTest::newRow("65 bytes") << QString(65, 'm') << QString(64, 'm');
    QTest::newRow("10000 characters") << QString(10000, 'N') << QString(64, 'N');
    // 22 characters are 66 bytes. 21 make 63, and the one byte left cannot hold a part of the
    // next.
    QTest::newRow("3-byte characters") << ra.repeated(22) << ra.repeated(21);
    QTest::newRow("4-byte characters, whole") << face.repeated(16) << face.repeated(16);
    // 1 + 16 * 4 is 65 bytes, one too many, so the last character goes as a whole and 61 bytes
    // remain. Cutting at 64 would split it.
    QTest::newRow("4-byte characters, one past") << "a" + face.repeated(16) << "a" + face.repeated(15);
    QTest::newRow("short") << QStringLiteral("KMT420-8G") << QStringLiteral("KMT420-8G");
}

void tst_SnapshotFile::namesWithinTheWireField()
{
    QFETCH(QString, name);
    QFETCH(QString, taken);
    m_store->SetType(Mac("001dc1000001"), 1);
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // arg() replaces both "%1" marks at once, so the same name lands in the model and the system
    // section.
    file.write(QStringLiteral("[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n"
                              "[CONNECTION]\n001dc1000001_1 = 001dc1000002\n\n"
                              "[MODELTYPE]\n001dc1000001 = \"%1\"\n\n[SYSTEMNAME]\n001dc1000001 = \"%1\"\n")
                   .arg(name)
                   .toUtf8());
    // Closing flushes the buffered text; the read below opens the file anew.
    file.close();
    QCOMPARE(m_snap->ReadSnapshotFile(), 0);
    const QStringList calls = m_store->Calls();
    for (const char *kind : {"model", "dante", "system"})
        QVERIFY2(calls.contains(QStringLiteral("%1 001dc1000001 %2").arg(kind, taken)), qPrintable(calls.join('\n').left(400)));
}

void tst_SnapshotFile::headerLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("type");
    QTest::addColumn<bool>("version");

    QTest::newRow("type") << "TYPE = NETWORK_SNAPSHOT" << true << false;
    // Blanks around the key and the value do not matter, but the value itself must match exactly,
    // as the next row and "1.00" show.
    QTest::newRow("type, spaces") << "  TYPE=  NETWORK_SNAPSHOT  " << true << false;
    QTest::newRow("type, other value") << "TYPE = NETWORK_SNAPSHOT2" << false << false;
    QTest::newRow("type, no =") << "TYPE NETWORK_SNAPSHOT" << false << false;
    QTest::newRow("version") << "VERSION = 1.0" << false << true;
    QTest::newRow("version 1.00") << "VERSION = 1.00" << false << false;
    QTest::newRow("key not compared further") << "XVERSIONX = 1.0" << false << true;
}

void tst_SnapshotFile::headerLines()
{
    QFETCH(QString, line);
    QFETCH(bool, type);
    QFETCH(bool, version);
    // Each line goes through both checks, so a row also proves that a type line does not pass for
    // a version line, and the other way round.
    QCOMPARE(CSnapshot::CheckTypeLine(line), type);
    QCOMPARE(CSnapshot::CheckVersionLine(line), version);
}

void tst_SnapshotFile::changeComment()
{
    // An address that is not six bytes long is turned away with 2 before anything is written.
    QCOMPARE(m_snap->ChangeModelComment(QByteArray("\x01\x02", 2), "x"), 2);
    QVERIFY(!QFile::exists(m_path));

    QCOMPARE(m_snap->ChangeModelComment(kD, "first"), 0);
    QVERIFY(QFile::exists(m_path));

    // Unchanged: no rewrite.
    QVERIFY(QFile::remove(m_path));
    QCOMPARE(m_snap->ChangeModelComment(kD, "first"), 0);
    QVERIFY(!QFile::exists(m_path));

    // Over 128 code units: refused, the old text stays.
    QCOMPARE(m_snap->ChangeModelComment(kD, QString(129, 'z')), -1);
    ModelCommentInfo info;
    m_snap->GetModelCommentInfo(kD, info);
    QCOMPARE(info.GetComment(), QStringLiteral("first"));
    QCOMPARE(m_snap->ChangeModelComment(kD, QString(128, 'z')), 0);
    m_snap->GetModelCommentInfo(kD, info);
    QCOMPARE(info.GetComment(), QString(128, 'z'));
    // Neither the refused address nor the refused text raises an event; the caller learns of them
    // by the return value alone.
    QVERIFY(m_sink.Codes().isEmpty());
}

void tst_SnapshotFile::writeFailureReported()
{
    // A file in the place of the data folder: the folder cannot be made, so
    // the file cannot be written. Why is told once.
    const QString folder = QFileInfo(m_path).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    {
        // The inner block closes the file before the save runs into it.
        QFile inTheWay(folder);
        QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    }
    QCOMPARE(m_snap->SaveSnapshotFile(0), 0x30000001);
    QVERIFY(m_sink.Codes().isEmpty());   // the save completion raises it, not the writer
    QString reason;
    QVERIFY(m_snap->TakeSaveFailure(reason));
    QCOMPARE(reason, folder + QStringLiteral(": not a folder"));
    // Taking the reason also clears it, so a second call has nothing to give.
    QVERIFY(!m_snap->TakeSaveFailure(reason));

    // Unlike a plain save, a comment edit raises the event and sends the notify request itself.
    // The new text stays in memory although the write failed, so a later save can still write it.
    QCOMPARE(m_snap->ChangeModelComment(kD, "kept"), 0x30000001);
    QCOMPARE(m_sink.Codes(), QList<int>{0x21});
    QCOMPARE(m_store->NotifyMasks(), QList<int>{2});
    ModelCommentInfo info;
    m_snap->GetModelCommentInfo(kD, info);
    QCOMPARE(info.GetComment(), QStringLiteral("kept"));

    // The data folder gone: made again, the file written, nothing to tell.
    QVERIFY(QFile::remove(folder));
    QCOMPARE(m_snap->SaveSnapshotFile(2), 0);
    // The failed edit's reason was not taken above, yet none may be left after a save that worked.
    QVERIFY(!m_snap->TakeSaveFailure(reason));
    QVERIFY(QFileInfo(m_path).isFile());
}

QTEST_GUILESS_MAIN(tst_SnapshotFile)
#include "tst_SnapshotFile.moc"
