// Files that are no snapshot or label-setting file, or no regular file at
// all, offered to Open, to Import and as the start-up argument: each is
// refused with a warning that says what is wrong, before anything is
// replaced, so the working file stays byte for byte and the window still
// shows what it showed. A working file that cannot be read at start is moved
// out of the way with a message, and the window starts. A FIFO is never
// opened for reading: FifoFeeder lets a reader that waits on it go, and
// counts it.

#include "CModelInfo.h"
#include "CSnapshot.h"
#include "FakeNetworkController.h"
#include "FifoFeeder.h"
#include "FileDialogs.h"
#include "FolderPath.h"
#include "MacAddress.h"
#include "ModalCloser.h"
#include "VRDmonitor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kBom = "\xEF\xBB\xBF";
const QByteArray kHeader = kBom + "[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n";
const QByteArray kSnapshotBody = "[CONNECTION]\na4c1e0000001_3 = a4c1e0000002\n\n[COMMENT]\n"
                                 "a4c1e0000002 = \"front of house\"\n\n[MODELTYPE]\na4c1e0000002 = \"KMT420-8G\"\n\n"
                                 "[SYSTEMNAME]\na4c1e0000002 = \"foh\"\n\n";
// A whole snapshot, as the program writes it: what a refused file would have
// brought in had it been taken (the FIFO hands it to a waiting reader).
const QByteArray kOffered = kHeader + kSnapshotBody;
// The working snapshot every row starts from, and must still show.
const QByteArray kWorking = kHeader + "[CONNECTION]\na4c1e0000001_2 = a4c1e0000002\n\n[COMMENT]\n"
                                      "a4c1e0000002 = \"stage box\"\n\n[MODELTYPE]\n\n[SYSTEMNAME]\n\n";

const QByteArray kLabelHeader = kBom + "[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\nVERSION = 1.0\r\n\r\n[USER_SETTING]\r\n";
const QByteArray kOfferedLabels = kLabelHeader + "a4c1e0000002 = \"offered\", \"\", \"Kalvex\", \"KMT420-8G\", on\r\n"
                                                 "a4c1e0000003 = \"other\", \"\", \"\", \"\", off\r\n\r\n";
const QByteArray kWorkingLabels = kLabelHeader + "a4c1e0000002 = \"kept\", \"\", \"\", \"\", on\r\n\r\n";

const QByteArray kDevice = MacTextToBytes(QStringLiteral("a4c1e0000002"));
const QString kNotRegular = QStringLiteral("通常のファイルではありません（フォルダ、デバイス、パイプなど）。");
const QString kCutShort = QStringLiteral("ファイルが途中で切れています。");
const QString kNotUtf8 = QStringLiteral("UTF-8 のテキストではありません。");

// The start-up argument of this program; every window reads it.
QString g_argument;

enum Kind { Content, Fifo, Folder, DevZero, OverLimit };

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

void Remove(const QString &path)
{
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// `good` up to and including the first `mark`, then `keep` more bytes.
QByteArray CutAfter(const QByteArray &good, const QByteArray &mark, int keep)
{
    return good.left(good.indexOf(mark) + mark.size() + keep);
}

QByteArray Utf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8.mid(kBom.size()));
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// The same refusals for both kinds of file: a content, or a kind of path,
// and the reason the warning gives.
void AddRows(const QByteArray &good, const QString &wrongKind, const QString &droppedLine, qint64 limit)
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const bool labels = good.contains("TOPOLA_LABEL");
    const QByteArray record = labels ? "a4c1e0000002 = \"" : "a4c1e0000001_3 = ";
    QTest::newRow("empty") << int(Content) << QByteArray() << wrongKind;
    QTest::newRow("cut in the header") << int(Content) << good.left(kBom.size() + 16) << wrongKind;
    // A cut behind the "=" leaves a record that the reader drops; one before
    // it, the start of a record or of a section name that the reader would
    // pass over.
    QTest::newRow("cut in the first record's value") << int(Content) << CutAfter(good, record, 4) << droppedLine;
    QTest::newRow("cut in the last line's key") << int(Content) << good.left(good.lastIndexOf(" = ") - 3)
                                                << kCutShort;
    QTest::newRow("cut in a section name") << int(Content) << CutAfter(good, "\n[", 3) << kCutShort;
    QTest::newRow("junk") << int(Content) << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR", 16) << wrongKind;
    QTest::newRow("UTF-16") << int(Content) << Utf16(good) << wrongKind;
    QTest::newRow("text file") << int(Content) << QByteArray("Notes for Saturday's show\n") << wrongKind;
    QTest::newRow("not UTF-8") << int(Content) << QByteArray(good).replace("KMT420", "KMT\xC3\x28") << kNotUtf8;
    QTest::newRow("a line the reader drops") << int(Content) << QByteArray(good).replace(record, "a4c1e00000zz = ")
                                             << droppedLine;
    QTest::newRow("FIFO") << int(Fifo) << good << kNotRegular;
    QTest::newRow("folder") << int(Folder) << QByteArray() << kNotRegular;
    QTest::newRow("link to /dev/zero") << int(DevZero) << QByteArray() << kNotRegular;
    QTest::newRow("over the size limit") << int(OverLimit) << QByteArray()
                                         << QStringLiteral("ファイルが大きすぎます（上限 %1 MB）。").arg(limit >> 20);
}

// Puts the row's file at `path`; a FIFO offers `content` to whoever waits on it.
void Place(const QString &path, int kind, const QByteArray &content, qint64 limit, std::unique_ptr<FifoFeeder> &fifo)
{
    Remove(path);
    switch (kind) {
    case Content:
        Write(path, content);
        break;
    case Fifo:
        fifo = std::make_unique<FifoFeeder>(path, content);
        QVERIFY(fifo->made);
        break;
    case Folder:
        QVERIFY(QDir().mkpath(path));
        break;
    case DevZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case OverLimit: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(limit + 1));   // sparse: nothing written
        break;
    }
    }
}

// The window with its own monitoring objects, on a scripted facade.
class StartWindow : public VRDmonitor
{
public:
    StartWindow() : VRDmonitor(std::make_unique<FakeNetworkController>()) {}
    QAction *Action(const char *name) { return findChild<QAction *>(name); }
};

// Message boxes as they were shown: title, text, and the detail below it.
struct Boxes
{
    ModalCloser closer;
    QStringList details;
    Boxes()
    {
        closer.whileOpen = [this](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                details << box->informativeText();
        };
    }
    QString DetailOf(const QString &text) const { return details.value(closer.boxTexts.indexOf(text)); }
};

} // namespace

class tst_RefusedFiles : public QObject
{
    Q_OBJECT

    QString Working() { return CSnapshot::GetSnapshotFilePath(); }
    QString Labels() { return CModelInfo::GetLabelSettingFilePath(); }

    std::unique_ptr<StartWindow> m_window;
    // The window of the Open and Import tables, started once.
    StartWindow *Window()
    {
        if (!m_window) {
            Boxes startUp;
            m_window = std::make_unique<StartWindow>();
        }
        return m_window.get();
    }

    // Offers the row's file to the command `action` through its file dialog:
    // one warning, `text` with the row's reason below it, and a FIFO that
    // nobody opened.
    static void OfferRefused(StartWindow *window, const char *action, const char *name, qint64 limit,
                             const QString &text)
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QString::fromLatin1(name));
        std::unique_ptr<FifoFeeder> fifo;
        Place(chosen, kind, content, limit, fifo);
        FileDialogs::SetHookForTests([&](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return chosen;
        });
        Boxes boxes;
        window->Action(action)->trigger();
        QCOMPARE(boxes.closer.boxTitles, QStringList{QStringLiteral("警告")});
        QCOMPARE(boxes.closer.boxTexts, QStringList{text});
        QCOMPARE(boxes.details, QStringList{reason});
        if (fifo)
            QCOMPARE(fifo->fed.load(), 0);
    }

    // What the window shows of the working snapshot: its connection and the comment.
    static void VerifyShowsWorkingSnapshot(VRDmonitor &window)
    {
        const QList<ConnectInfo> list = window.GetSnapshot()->GetSnapConnectInfoList();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().GetPort(), 2);
        ModelCommentInfo comment;
        window.GetSnapshot()->GetModelCommentInfo(kDevice, comment);
        QCOMPARE(comment.GetComment(), QStringLiteral("stage box"));
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        QVERIFY(QDir().mkpath(GetFolderPath(FolderUserData)));
    }
    void init()
    {
        Remove(Working());
        Remove(Labels());
        Remove(g_argument);
    }
    void cleanup() { FileDialogs::SetHookForTests({}); }
    void cleanupTestCase() { m_window.reset(); }

    void openRefuses_data()
    {
        // The snapshot's record is on line 6.
        AddRows(kOffered, QStringLiteral("スナップショットファイルではありません。"),
                QStringLiteral("6 行目の値が不正です。"), CSnapshot::kMaxFileBytes);
    }
    void openRefuses()
    {
        // One window for the table, back on the working snapshot for each row.
        Write(Working(), kWorking);
        StartWindow *window = Window();
        window->GetSnapshot()->NotifyOpenClicked();
        QCOMPARE(Bytes(Working()), kWorking);
        VerifyShowsWorkingSnapshot(*window);

        OfferRefused(window, "actionOpen", "chosen.tss", CSnapshot::kMaxFileBytes,
                     QStringLiteral("スナップショットファイルが開けませんでした。"));
        QCOMPARE(Bytes(Working()), kWorking);
        VerifyShowsWorkingSnapshot(*window);
        // Nothing half-written beside it either.
        QCOMPARE(QDir(GetFolderPath(FolderUserData)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("snapshot.tss")});
    }

    void argumentRefused_data() { openRefuses_data(); }
    void argumentRefused()
    {
        m_window.reset();
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        Write(Working(), kWorking);
        std::unique_ptr<FifoFeeder> fifo;
        Place(g_argument, kind, content, CSnapshot::kMaxFileBytes, fifo);
        Boxes boxes;
        StartWindow window;
        const QString failed = QStringLiteral("指定されたスナップショットファイルからの起動に失敗しました。");
        QVERIFY2(boxes.closer.boxTexts.contains(failed), qPrintable(boxes.closer.boxTexts.join('|')));
        QCOMPARE(boxes.closer.boxTitles.at(boxes.closer.boxTexts.indexOf(failed)), QStringLiteral("エラー"));
        QCOMPARE(boxes.DetailOf(failed), reason);
        QCOMPARE(Bytes(Working()), kWorking);
        VerifyShowsWorkingSnapshot(window);
        if (fifo)
            QCOMPARE(fifo->fed.load(), 0);
    }

    void importRefuses_data()
    {
        AddRows(kOfferedLabels, QStringLiteral("ラベル設定ファイルではありません。"),
                QStringLiteral("不正な値の行があります。"), CModelInfo::kMaxLabelFileBytes);
    }
    void importRefuses()
    {
        Write(Labels(), kWorkingLabels);
        StartWindow *window = Window();
        window->GetModelInfo()->ImportLabelSettingFile();
        QCOMPARE(window->GetModelInfo()->GetModelLabel(kDevice), QStringLiteral("kept"));

        OfferRefused(window, "actionImport", "chosen.tsl", CModelInfo::kMaxLabelFileBytes,
                     QStringLiteral("ラベル設定ファイルを開けませんでした。"));
        QCOMPARE(Bytes(Labels()), kWorkingLabels);
        QCOMPARE(window->GetModelInfo()->GetModelLabel(kDevice), QStringLiteral("kept"));
        QCOMPARE(window->GetModelInfo()->GetModelLabel(MacTextToBytes(QStringLiteral("a4c1e0000003"))), QString());
    }

    // The snapshot and the labels that the same commands do take, also
    // without a line end after their last line: the reader takes that line
    // as it stands.
    void wholeFilesTaken_data()
    {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("as written") << kOffered << kOfferedLabels << false;
        QTest::newRow("no line end after the last record")
            << kOffered.left(kOffered.lastIndexOf("\"foh\"") + 5)
            << kOfferedLabels.left(kOfferedLabels.lastIndexOf(" off") + 4) << false;
        QTest::newRow("no line end after the last section name")
            << kHeader + "[CONNECTION]\na4c1e0000001_3 = a4c1e0000002\n\n[COMMENT]\n"
                         "a4c1e0000002 = \"front of house\"\n\n[SYSTEMNAME]"
            << kLabelHeader + "a4c1e0000002 = \"offered\", \"\", \"Kalvex\", \"KMT420-8G\", on\r\n\r\n[USER_SETTING]"
            << false;
        // A clean-up removed the data folder while the program ran.
        QTest::newRow("data folder removed") << kOffered << kOfferedLabels << true;
    }
    void wholeFilesTaken()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(QByteArray, labels);
        QFETCH(bool, folderGone);
        m_window.reset();
        Write(Labels(), kWorkingLabels);
        std::unique_ptr<StartWindow> window;
        {
            Boxes startUp;
            window = std::make_unique<StartWindow>();
        }
        QTemporaryDir dir;
        Write(dir.filePath("a.tss"), snapshot);
        Write(dir.filePath("a.tsl"), labels);
        if (folderGone)
            QVERIFY(QDir(QFileInfo(Working()).absolutePath()).removeRecursively());
        QStringList answers{dir.filePath("a.tss"), dir.filePath("a.tsl")};
        FileDialogs::SetHookForTests([&](FileDialogs::Kind, const QString &, const QString &, const QString &) {
            return answers.takeFirst();
        });
        Boxes boxes;
        window->Action("actionOpen")->trigger();
        window->Action("actionImport")->trigger();
        QVERIFY2(boxes.closer.boxTexts.isEmpty(), qPrintable(boxes.closer.boxTexts.join('|')));
        QCOMPARE(Bytes(Working()), snapshot);
        QCOMPARE(window->GetSnapshot()->GetSnapConnectInfoList().value(0).GetPort(), 3);
        ModelCommentInfo comment;
        window->GetSnapshot()->GetModelCommentInfo(kDevice, comment);
        QCOMPARE(comment.GetComment(), QStringLiteral("front of house"));
        QCOMPARE(Bytes(Labels()), labels);
        QCOMPARE(window->GetModelInfo()->GetModelLabel(kDevice), QStringLiteral("offered"));
        const bool other = labels.contains("a4c1e0000003");
        QCOMPARE(window->GetModelInfo()->GetModelLabel(MacTextToBytes(QStringLiteral("a4c1e0000003"))),
                 other ? QStringLiteral("other") : QString());
    }

    // A working snapshot that cannot be read is renamed beside itself, the
    // user is told where it went, and the window starts without a snapshot;
    // the next start finds nothing in the way.
    void unreadableWorkingSnapshotMovedAside_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << int(Fifo) << kOffered << kNotRegular;
        QTest::newRow("over the size limit") << int(OverLimit) << QByteArray()
                                             << QStringLiteral("ファイルが大きすぎます（上限 16 MB）。");
        QTest::newRow("junk") << int(Content) << QByteArray("\x00\x01junk\xff", 8)
                              << QStringLiteral("スナップショットファイルではありません。");
        QTest::newRow("folder") << int(Folder) << QByteArray() << kNotRegular;
    }
    void unreadableWorkingSnapshotMovedAside()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        std::unique_ptr<FifoFeeder> fifo;
        Place(Working(), kind, content, CSnapshot::kMaxFileBytes, fifo);
        const qint64 size = QFileInfo(Working()).size();
        const bool folder = QFileInfo(Working()).isDir();
        const QString text = QStringLiteral("スナップショットファイルを読み込めないため、スナップショットなしで起動します。");
        {
            Boxes boxes;
            StartWindow window;
            QVERIFY2(boxes.closer.boxTexts.contains(text), qPrintable(boxes.closer.boxTexts.join('|')));
            QCOMPARE(boxes.closer.boxTitles.at(boxes.closer.boxTexts.indexOf(text)), QStringLiteral("エラー"));
            QVERIFY(window.GetSnapshot()->GetSnapConnectInfoList().isEmpty());
            const QStringList aside = QDir(GetFolderPath(FolderUserData))
                                          .entryList({QStringLiteral("snapshot.tss.*.bak")}, QDir::AllEntries | QDir::System);
            QCOMPARE(aside.size(), 1);
            const QString moved = QDir(GetFolderPath(FolderUserData)).filePath(aside.first());
            QCOMPARE(boxes.DetailOf(text), reason + QStringLiteral("\n元のファイルは %1 にあります。").arg(moved));
            // The same thing, untouched, under its new name.
            QCOMPARE(QFileInfo(moved).size(), size);
            QCOMPARE(QFileInfo(moved).isDir(), folder);
            QCOMPARE(QFileInfo(moved).isFile(), kind == Content || kind == OverLimit);
            if (kind == Content)
                QCOMPARE(Bytes(moved), content);
            QVERIFY(!QFileInfo::exists(Working()));
            Remove(moved);
        }
        if (fifo)
            QCOMPARE(fifo->fed.load(), 0);
        Boxes again;
        StartWindow window;
        QVERIFY(!again.closer.boxTexts.contains(text));
    }

    // The other files read at start: a FIFO in the place of the label file
    // or of the settings store's file does not hold the window up, and is
    // never read; the settings' one is moved aside.
    void startupReadersDoNotWaitOnFifos_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::newRow("label file") << false;
        QTest::newRow("settings file") << true;
    }
    void startupReadersDoNotWaitOnFifos()
    {
        QFETCH(bool, settings);
        QString path = Labels();
        QByteArray offered = kOfferedLabels;
        if (settings) {
            {
                QSettings store;
                store.setValue(QStringLiteral("splitter1"), 300);
            }
            path = QSettings().fileName();
            QVERIFY(QFile::exists(path));
            offered = "[General]\nsplitter1=300\n";
        }
        std::unique_ptr<FifoFeeder> fifo;
        Place(path, Fifo, offered, 0, fifo);
        {
            Boxes boxes;
            StartWindow window;
            const QString text = QStringLiteral("設定ファイルを読み込めないため、初期設定で起動します。");
            QCOMPARE(boxes.closer.boxTexts.contains(text), settings);
            if (!settings)
                QCOMPARE(window.GetModelInfo()->GetModelLabel(kDevice), QString());
        }
        QCOMPARE(fifo->fed.load(), 0);
        if (settings)
            QVERIFY(QFileInfo(path).isFile());   // the window wrote a fresh one at its end
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    g_argument = dir.filePath("given.tss");
    const QByteArray argument = QFile::encodeName(g_argument);
    // The program's own command line: the program and a snapshot file.
    char *programArgs[] = {argv[0], const_cast<char *>(argument.constData()), nullptr};
    int programArgc = 2;
    QApplication app(programArgc, programArgs);
    tst_RefusedFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RefusedFiles.moc"
