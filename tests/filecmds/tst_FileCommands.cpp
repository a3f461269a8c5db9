// The snapshot and label-setting file commands through the real window: the
// messages and dialogs each one shows, what each leaves on disk (a failed
// copy never changes a working file), the permissions of a copied working
// file, and the folders the file dialogs start in.

#include "FileCopy.h"
#include "FileDialogs.h"
#include "FolderPath.h"
#include "ModalCloser.h"
#include "SelectionTestSupport.h"
#include "SnapshotSaveDialog.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>

namespace {

// Triggers the window's file actions and its Snap button, with the file dialogs replaced by a hook
// that notes each request in m_calls and returns the next path queued in m_answers. A test queues
// its answers, puts a ModalCloser in scope to answer the message boxes and gather their texts,
// triggers the command, then compares texts, requests and file bytes. One fixture serves the whole
// run: init() clears the two lists and removes the working snapshot, while labels and switches
// already seen carry over. The order of the slots therefore counts, and a test that depends on a
// label sets it itself.
const QByteArray VRD = MakerMac(1), K420 = MakerMac(2);

// A and B differ in one digit, the 2 or 3 after the underscore. GetPort() returns it once the file
// is read, so a test can tell from the parsed list as well as from the bytes which of the two was
// opened. The escape \xBF ends at the bracket because that is no hex digit; a letter from a to f
// there would become part of it.
const QByteArray kSnapshotA = "\xEF\xBB\xBF[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n"
                              "a4c1e0000001_2 = a4c1e0000002\n";
const QByteArray kSnapshotB = "\xEF\xBB\xBF[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\n"
                              "a4c1e0000001_3 = a4c1e0000002\n";

// A file that cannot be opened gives a placeholder, not an empty array, so it never passes for an
// existing empty file.
QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A removed file gets the sum of the placeholder from Bytes(), so comparing sums before and after
// a command also catches a deletion.
QByteArray Sum(const QString &path)
{
    return QCryptographicHash::hash(Bytes(path), QCryptographicHash::Sha256).toHex();
}

// The check macros return from this helper only: after a failure here the test counts as failed,
// but its function runs on. The file is closed, and so flushed, on return, and the caller can read
// it at once.
void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// One request as the hook received it; folder is where the dialog would have started, not what was
// chosen.
struct DialogCall
{
    FileDialogs::Kind kind;
    QString caption;
    QString folder;
    QString filter;
};

// Kinds of source that cannot be read whole: a folder, a file whose read
// fails half way (root reads any file whatever its permissions), none at all.
enum Unreadable { Folder, ReadError, Missing };

// Returns the path in each case, also for Missing, where nothing is created under it. The caller's
// QTemporaryDir has to outlive the use of the path.
QString MakeUnreadable(const QTemporaryDir &dir, Unreadable kind, const QString &name)
{
    const QString path = dir.filePath(name);
    switch (kind) {
    case Folder:
        QDir().mkpath(path);
        break;
    case ReadError:
        // A process may open its own memory file, but a read at offset 0 meets an unmapped address
        // and fails. So the open succeeds and the error comes from the read, for root as well.
        QFile::link(QStringLiteral("/proc/self/mem"), path);
        break;
    case Missing:
        break;
    }
    return path;
}

} // namespace

class tst_FileCommands : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    // In the order of the requests, so at(1) belongs to the second dialog since init().
    QList<DialogCall> m_calls;
    // Used up from the front, one for each dialog; a test that opens several dialogs queues the
    // paths in the order of its triggers.
    QStringList m_answers;
    QString Working() { return CSnapshot::GetSnapshotFilePath(); }
    // init() leaves this file alone, unlike the working snapshot.
    QString Labels() { return CModelInfo::GetLabelSettingFilePath(); }
    // Looks up by object name at run time, so renaming an action in the window also means changing
    // the strings here; the compiler will not notice.
    QAction *Action(const char *name) { return f.window->findChild<QAction *>(name); }
    // The window's adapter box holds an adapter, as on a PC with one: the
    // snapshot commands are on.
    void GiveAdapter()
    {
        // The entry lives in the window's own box, so a test that builds a new window has to call
        // this again.
        NetworkIFInfo adapter;
        adapter.name = QStringLiteral("eth-test");
        adapter.macAddress = OtherMac(1);
        adapter.deviceName = QByteArray("eth-test");
        f.window->SetNetworkIFComboBox({adapter});
    }

private slots:
    // The user data folder is made up front because Write() opens files but creates no folders.
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}});
        QDir().mkpath(GetFolderPath(FolderUserData));
        GiveAdapter();
        FileDialogs::SetHookForTests([this](FileDialogs::Kind kind, const QString &caption, const QString &folder,
                                            const QString &filter) {
            m_calls.append({kind, caption, folder, filter});
            // With no answer left the dialog counts as cancelled; takeFirst() must not be called
            // on an empty list.
            return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        });
    }
    void cleanupTestCase()
    {
        // The hook's lambda holds this object's pointer, so it is taken out before the object
        // goes.
        FileDialogs::SetHookForTests({});
        f.Destroy();
    }
    // Runs before each data row too, so every row starts without a working snapshot.
    void init()
    {
        m_calls.clear();
        m_answers.clear();
        QFile::remove(Working());
    }

    // ---- The copy ----

    void copyReplacesOnlyWithACompleteCopy_data()
    {
        // The enum travels as int, a type the test tables know already, and is cast back in the
        // test.
        QTest::addColumn<int>("kind");
        QTest::newRow("source is a folder") << int(Folder);
        QTest::newRow("source read fails") << int(ReadError);
        QTest::newRow("no source") << int(Missing);
    }
    // The file count after the failed copy depends on the row: a link to the memory file is listed
    // as a file beside the target, which makes 2, while a folder is not listed under QDir::Files
    // and a missing source adds nothing, which leaves 1. A leftover temporary file, hidden or not,
    // would raise either number.
    void copyReplacesOnlyWithACompleteCopy()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString target = dir.filePath("target.tss");
        Write(target, kSnapshotA);
        const QString source = MakeUnreadable(dir, Unreadable(kind), "source.tss");
        QVERIFY(!CopyWholeFile(source, target));
        QCOMPARE(Bytes(target), kSnapshotA);
        // Nothing half-written is left beside it either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), kind == ReadError ? 2 : 1);

        // A target that cannot be written: the folder stays as it is.
        Write(dir.filePath("good.tss"), kSnapshotB);
        // The source is good this time and the target is the folder itself, so the failure has to
        // come from the writing side.
        QVERIFY(!CopyWholeFile(dir.filePath("good.tss"), dir.path()));
        QVERIFY(QFileInfo(dir.path()).isDir());

        // Onto itself, also through a link: nothing happens, and it counts as done.
        QVERIFY(CopyWholeFile(target, target));
        QFile::link(target, dir.filePath("link.tss"));
        // The two paths differ but lead to one file. A copy that compared only the names and
        // emptied its target first would wipe out its own source here.
        QVERIFY(CopyWholeFile(dir.filePath("link.tss"), target));
        QCOMPARE(Bytes(target), kSnapshotA);
        QVERIFY(QFileInfo(dir.filePath("link.tss")).isSymLink());
    }

    // ---- Snap and Save As need a VRD1-series switch ----

    void snapAndSaveAsRefusedWithoutVrd1()
    {
        // Nothing in init() undoes SeeVrd1(), so this test has to stay ahead of those that call
        // it.
        QCOMPARE(f.manager->GetVrd1SeriesStatus(), -1);
        Write(Working(), kSnapshotA);
        ModalCloser closer;
        f.window->Widget<QPushButton>("pushButtonSnap")->click();
        Action("actionSaveAs")->trigger();
        const QString text = QStringLiteral("VRD1シリーズがネットワーク上にないため、スナップショットを作成できません。");
        // One box from each of the two commands, with the same text.
        QCOMPARE(closer.boxTexts, QStringList({text, text}));
        QVERIFY(closer.dialogs.isEmpty());
        // The refusal comes before the file dialog: Save As must not ask for a name it cannot use.
        QVERIFY(m_calls.isEmpty());
        QCOMPARE(Bytes(Working()), kSnapshotA);

        // New and Open are not held back by it.
        m_answers << QString();
        Action("actionOpen")->trigger();
        // The request was recorded, so Open got as far as its dialog, which the empty answer then
        // cancelled.
        QCOMPARE(m_calls.size(), 1);
    }

    // ---- New ----

    void newAsksAndRemovesOnlyOnYes()
    {
        ModalCloser closer(QMessageBox::No);
        Action("actionNew")->trigger();
        QVERIFY2(closer.boxTexts.isEmpty(), "no working file: nothing to ask");

        Write(Working(), kSnapshotA);
        // Taken before the question is answered No, to show that declining leaves the file byte
        // for byte.
        const QByteArray before = Sum(Working());
        Action("actionNew")->trigger();
        QCOMPARE(closer.boxTexts, QStringList{QStringLiteral("現在のスナップショットを初期化しますか？")});
        QCOMPARE(Sum(Working()), before);

        closer.SetAnswer(QMessageBox::Yes);
        Action("actionNew")->trigger();
        // The closer adds up texts over its whole life: one from the No round and one from this.
        QCOMPARE(closer.boxTexts.size(), 2);
        QVERIFY(!QFile::exists(Working()));
    }

    // ---- Open ----

    void openUnreadableKeepsTheWorkingFile_data() { copyReplacesOnlyWithACompleteCopy_data(); }
    void openUnreadableKeepsTheWorkingFile()
    {
        QFETCH(int, kind);
        QTemporaryDir dir;
        Write(Working(), kSnapshotA);
        const QByteArray before = Sum(Working());
        // The hook returns the path unseen, so even a missing file reaches the command, as when a
        // file vanishes after it was chosen.
        m_answers << MakeUnreadable(dir, Unreadable(kind), "broken.tss");
        ModalCloser closer;
        Action("actionOpen")->trigger();
        QCOMPARE(closer.boxTexts, QStringList{QStringLiteral("スナップショットファイルが開けませんでした。")});
        QCOMPARE(closer.boxTitles, QStringList{QStringLiteral("警告")});
        QCOMPARE(Sum(Working()), before);
    }

    // Three Opens in a row, with a file from each of two folders and then a cancel. Each dialog
    // has to start in the folder of the file chosen one call before, and each accepted file has to
    // replace both the working file and the connection list.
    void openCopiesAndStartsInTheLastFolder()
    {
        QTemporaryDir first, second;
        Write(first.filePath("a.tss"), kSnapshotA);
        Write(second.filePath("b.tss"), kSnapshotB);
        // A fresh window starts in the documents folder; the last folder is
        // not kept in the settings.
        f.window.reset();
        {
            // Takes care of modal windows during construction. Its own scope keeps their texts out
            // of the closer that the checks below read.
            ModalCloser startUp;
            f.window = std::make_unique<TreeTestWindow>();
        }
        // The new window starts without the fixture's objects; they are handed over as plain
        // pointers and stay owned by the fixture, so this comes before the first command.
        f.window->model = f.model.get();
        f.window->manager = f.manager.get();
        f.window->snapshot = f.snapshot.get();
        GiveAdapter();
        ModalCloser closer;

        m_answers << first.filePath("a.tss") << second.filePath("b.tss") << QString();
        Action("actionOpen")->trigger();
        QCOMPARE(Bytes(Working()), kSnapshotA);
        QCOMPARE(f.snapshot->GetSnapConnectInfoList().size(), 1);
        // Port 2 marks snapshot A as the one parsed; after the second Open it must be 3.
        QCOMPARE(f.snapshot->GetSnapConnectInfoList().first().GetPort(), 2);
        Action("actionOpen")->trigger();
        QCOMPARE(Bytes(Working()), kSnapshotB);
        QCOMPARE(f.snapshot->GetSnapConnectInfoList().first().GetPort(), 3);
        Action("actionOpen")->trigger();   // cancelled: nothing changes
        QCOMPARE(Bytes(Working()), kSnapshotB);
        QVERIFY(closer.boxTexts.isEmpty());

        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls.at(0).kind, FileDialogs::Open);
        QCOMPARE(m_calls.at(0).caption, QStringLiteral("開く"));
        QCOMPARE(m_calls.at(0).filter, QStringLiteral("スナップショットファイル(*.tss)"));
        QCOMPARE(m_calls.at(0).folder, GetFolderPath(FolderDocuments));
        // Call 1 starts where a.tss was chosen and call 2 where b.tss was. The cancelled third
        // dialog is recorded like the others, which is what makes the second step visible.
        QCOMPARE(m_calls.at(1).folder, QFileInfo(first.path()).absoluteFilePath());
        QCOMPARE(m_calls.at(2).folder, QFileInfo(second.path()).absoluteFilePath());
    }

    void openOfTheWorkingFileItselfKeepsIt()
    {
        Write(Working(), kSnapshotB);
        // Empties the list in memory while the file stays, so the single entry at the end can only
        // come from reading the file again.
        f.snapshot->NotifyNewClicked();
        QVERIFY(f.snapshot->GetSnapConnectInfoList().isEmpty());
        m_answers << Working();
        ModalCloser closer;
        Action("actionOpen")->trigger();
        QVERIFY(closer.boxTexts.isEmpty());
        QCOMPARE(Bytes(Working()), kSnapshotB);
        QCOMPARE(f.snapshot->GetSnapConnectInfoList().size(), 1);   // read again
    }

    // A copied working file is the program's to rewrite, and nobody else's.
    void openedWorkingFileWritableByItsOwnerOnly_data()
    {
        // The values are octal, as chmod takes them.
        QTest::addColumn<int>("mode");
        QTest::newRow("read-only source") << 0444;
        QTest::newRow("everybody may write the source") << 0666;
        QTest::newRow("owner only") << 0600;
    }
    void openedWorkingFileWritableByItsOwnerOnly()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString source = dir.filePath("ro.tss");
        Write(source, kSnapshotA);
        // Set after the writing, since 0444 would keep an ordinary user from filling the file.
        // chmod also ignores the umask, so 0666 really is 0666.
        QVERIFY(::chmod(QFile::encodeName(source).constData(), mode_t(mode)) == 0);
        // Rewriting an existing file in place keeps its mode, so the 0666 given to this old file
        // would survive such a copy and fail the group and other check below. Taking over the
        // source's mode would fail in the 0444 row for want of owner write, and in the 0666 row
        // for too much.
        Write(Working(), kSnapshotB);
        // An old working file that everybody may write.
        QVERIFY(::chmod(QFile::encodeName(Working()).constData(), 0666) == 0);
        m_answers << source;
        ModalCloser closer;
        Action("actionOpen")->trigger();
        QVERIFY(closer.boxTexts.isEmpty());
        QCOMPARE(Bytes(Working()), kSnapshotA);
        const QFileDevice::Permissions p = QFile::permissions(Working());
        QVERIFY(p & QFileDevice::ReadOwner);
        QVERIFY(p & QFileDevice::WriteOwner);
        QVERIFY(!(p & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    }

    // ---- Save As ----

    void saveAs()
    {
        // With a switch seen, Save As gets past the refusal and on to the check for a working
        // file.
        f.SeeVrd1(VRD);
        QTemporaryDir dir;
        ModalCloser closer;

        // No snapshot yet: said before any dialog.
        Action("actionSaveAs")->trigger();
        QCOMPARE(closer.boxTexts,
                 QStringList{QStringLiteral("スナップショットがありません。スナップショットボタンをクリックしてスナップショットを作成してください。")});
        QVERIFY(m_calls.isEmpty());

        Write(Working(), kSnapshotA);
        const QString copy = dir.filePath("copy.tss");
        Write(copy, "an older copy");
        // The second answer is the folder itself, a target that exists but cannot be written as a
        // file.
        m_answers << copy << dir.path();
        Action("actionSaveAs")->trigger();
        QCOMPARE(Bytes(copy), kSnapshotA);
        QCOMPARE(m_calls.at(0).kind, FileDialogs::Save);
        QCOMPARE(m_calls.at(0).caption, QStringLiteral("名前を付けて保存"));

        // A target that cannot be written.
        Action("actionSaveAs")->trigger();
        QCOMPARE(closer.boxTexts.last(), QStringLiteral("スナップショットファイルを保存できませんでした。"));
        QCOMPARE(Bytes(Working()), kSnapshotA);
        // The dialog after a successful save starts in the folder saved to.
        QCOMPARE(m_calls.at(1).folder, QFileInfo(dir.path()).absoluteFilePath());
    }

    // The name chosen in Save As and Export gets the filter's suffix unless
    // it ends in it, so that Open and Import, which list only files with
    // it, show the file. A folder is no file to save to.
    void saveNamesGetTheFilterSuffix_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");   // empty: refused with the warning
        // Both actions go through the same seven rows, and the action's name in each row's title
        // keeps the 14 titles distinct.
        for (const QString action : {"actionSaveAs", "actionExport"}) {
            const QString suffix = action == "actionSaveAs" ? "tss" : "tsl";
            const auto row = [&](const QString &name, const QString &chosen, const QString &written) {
                QTest::newRow(qPrintable(QString("%1 %2").arg(action, name))) << action << chosen << written;
            };
            row("a", "a", "a." + suffix);
            row("a.b", "a.b", "a.b." + suffix);
            // A dot alone is no suffix: the ".12" stays and the result is "gig 16.12.tss", not
            // "gig 16.tss".
            row("gig 16.12", "gig 16.12", "gig 16.12." + suffix);
            // The trailing dot is used and not doubled: "a." becomes "a.tss", never "a..tss".
            row("a.", "a.", "a." + suffix);
            row("its suffix", "a." + suffix, "a." + suffix);
            // The comparison ignores case, and the name is kept as typed: "a.TSS" gains nothing.
            row("its suffix in capitals", "a." + suffix.toUpper(), "a." + suffix.toUpper());
            row("a folder", "gigs", "");
        }
    }
    void saveNamesGetTheFilterSuffix()
    {
        QFETCH(QString, action);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        f.SeeVrd1(VRD);
        Write(Working(), kSnapshotA);
        // Changing the label writes the label file, which gives Export something to copy.
        f.model->ChangeModelName(K420, QStringLiteral("KMT420-8G"));
        f.model->ChangeModelLabel(K420, QStringLiteral("Stage left"));
        const QByteArray source = Bytes(action == "actionSaveAs" ? Working() : Labels());
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("gigs"));
        m_answers << dir.filePath(chosen);
        ModalCloser closer;
        Action(qPrintable(action))->trigger();
        // The suffix is added without asking for the name again.
        QCOMPARE(m_calls.size(), 1);
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        if (written.isEmpty()) {
            QCOMPARE(closer.boxTexts.size(), 1);
            QCOMPARE(files, QStringList());
            // The copy must not land inside the chosen folder either.
            QVERIFY(QDir(dir.filePath("gigs")).isEmpty());
            return;
        }
        QVERIFY2(closer.boxTexts.isEmpty(), qPrintable(closer.boxTexts.join('\n')));
        QCOMPARE(files, QStringList{written});
        QCOMPARE(Bytes(dir.filePath(written)), source);
    }

    // ---- Snap ----

    void snapAsksThenSaves()
    {
        f.SeeVrd1(VRD);
        ModalCloser closer;
        QStringList titles;
        // The handler captures this by reference, so setting it to true below turns the second
        // round from Cancel into OK with the same handler.
        bool accept = false;
        closer.onDialog = [&](QDialog *dialog) {
            titles << dialog->windowTitle();
            const QString binary = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR"));
            QDir().mkpath(binary + "/screenshots");
            // The picture is only for looking at; whether it could be saved does not affect the
            // result.
            dialog->grab().save(binary + "/screenshots/snapshot-save-dialog.png");
            QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
            accept ? dialog->accept() : dialog->reject();
        };
        f.window->Widget<QPushButton>("pushButtonSnap")->click();
        QCOMPARE(closer.dialogs, QStringList{"SnapshotSaveDialog"});
        QVERIFY2(!QFile::exists(Working()), "Cancel saves nothing");

        accept = true;
        f.window->Widget<QPushButton>("pushButtonSnap")->click();
        QCOMPARE(titles, QStringList({QStringLiteral("スナップショット保存"), QStringLiteral("スナップショット保存")}));
        // Looked for without waiting, so the file and its header have to be there by the time
        // click() returns.
        QVERIFY(QFile::exists(Working()));
        QVERIFY(Bytes(Working()).contains("NETWORK_SNAPSHOT"));
        QVERIFY(closer.boxTexts.isEmpty());
        // Both dialogs must be destroyed after use, not just hidden, or they would pile up as
        // children of the window.
        QVERIFY(f.window->findChildren<SnapshotSaveDialog *>().isEmpty());
    }

    // ---- A running save ----

    // New ends a running save and waits for it before it removes the file,
    // so the save cannot write the file back afterwards; a save that does
    // not end in time leaves New undone.
    void runningSaveEndedBeforeNew_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("removed");
        // The 1000 ms must stay below kSaveEndWaitMs for this row to hold; the next row follows
        // the constant by lying 3000 ms above it.
        QTest::newRow("save ends within the bound") << 1000 << true;
        QTest::newRow("save still running") << VRDmonitor::kSaveEndWaitMs + 3000 << false;
    }
    void runningSaveEndedBeforeNew()
    {
        QFETCH(int, delayMs);
        QFETCH(bool, removed);
        // Zeroed first, so the ports not filled in have no neighbour. Only index 1 gets one, the
        // K420.
        NetworkSearchReply reply{};
        std::memcpy(reply.mac, VRD.constData(), 6);
        std::strcpy(reply.modelName, "VRD1-16");
        std::memcpy(reply.portMac[1], K420.constData(), 6);
        reply.portCount = 28;
        f.manager->UpdateNetworkInfo(&reply);
        FakeNetworkController facade;
        facade.AddSwitch(VRD, "VRD1-16", "vrd");
        // Slows the switch's answer, so the save is still under way when New is triggered.
        facade.SetDelayMs(VRD, delayMs);
        f.window->facade = &facade;

        Write(Working(), kSnapshotA);
        QCOMPARE(f.snapshot->NotifyNetworkSnapshotSave(true), 0);
        QVERIFY(f.snapshot->GetSnapshotSaveThreadRunning());
        ModalCloser closer(QMessageBox::Yes);
        Action("actionNew")->trigger();
        const QString guard = QStringLiteral("スナップショット機能が動作中です。中断して実行してもよろしいですか？");
        if (removed) {
            // Yes goes to both questions in turn: first to interrupting the save, then to clearing
            // the snapshot.
            QCOMPARE(closer.boxTexts, QStringList({guard, QStringLiteral("現在のスナップショットを初期化しますか？")}));
            QVERIFY(!f.snapshot->GetSnapshotSaveThreadRunning());
            QVERIFY(!QFile::exists(Working()));
        } else {
            // The wait runs out after the first Yes, so the question about clearing is not reached
            // and the warning takes its place.
            QCOMPARE(closer.boxTexts, QStringList({guard, QStringLiteral("スナップショットファイルを削除できませんでした。")}));
            QCOMPARE(Bytes(Working()), kSnapshotA);
            // Cuts the long delay short, so the save thread ends before the facade it uses goes
            // out of scope.
            facade.SetCancel(true);
            QTRY_VERIFY(!f.snapshot->GetSnapshotSaveThreadRunning());
        }
        // Leaves time for a late write: a save that outlived New would bring the removed file back
        // here.
        QTest::qWait(100);
        QCOMPARE(QFile::exists(Working()), !removed);
        // The facade lives on this function's stack, so the window has to let go of it before the
        // return.
        f.window->facade = nullptr;
    }

    // ---- Label-setting file ----

    void labelFileRoundTrip()
    {
        QTemporaryDir dir;
        ModalCloser closer;
        f.model->ChangeModelName(K420, QStringLiteral("KMT420-8G"));
        f.model->ChangeModelLabel(K420, QStringLiteral("Stage left"));
        // Read without any explicit save: changing a label already writes the file.
        const QByteArray saved = Bytes(Labels());
        QVERIFY(saved.contains("Stage left"));

        const QString exported = dir.filePath("labels.tsl");
        m_answers << exported;
        Action("actionExport")->trigger();
        QCOMPARE(Bytes(exported), saved);
        QCOMPARE(m_calls.last().caption, QStringLiteral("ラベル設定ファイルのエクスポート"));
        QCOMPARE(m_calls.last().filter, QStringLiteral("ラベル設定ファイル(*.tsl)"));

        // Moves both the model and the file away from the exported state, so the import has
        // something to bring back.
        f.model->ChangeModelLabel(K420, QStringLiteral("changed"));
        QCOMPARE(f.model->GetModelLabel(K420), QStringLiteral("changed"));
        m_answers << exported;
        Action("actionImport")->trigger();
        QCOMPARE(f.model->GetModelLabel(K420), QStringLiteral("Stage left"));
        QCOMPARE(Bytes(Labels()), saved);
        QCOMPARE(m_calls.last().kind, FileDialogs::Open);
        QCOMPARE(m_calls.last().caption, QStringLiteral("ラベル設定ファイルのインポート"));
        // Import starts where Export last saved, so the two share the remembered folder.
        QCOMPARE(m_calls.last().folder, QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY(closer.boxTexts.isEmpty());
        const QFileDevice::Permissions p = QFile::permissions(Labels());
        QVERIFY((p & QFileDevice::WriteOwner) && !(p & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    }

    // A file that is no label-setting file, or cannot be read, is refused:
    // the labels and the working file stay as they were.
    void damagedLabelFileRefused_data()
    {
        QTest::addColumn<QByteArray>("content");
        // -1 means that content is written to a file; other values are an Unreadable kind. Folder
        // is 0, so 0 could not serve as the marker.
        QTest::addColumn<int>("kind");
        QTest::newRow("not a label file") << QByteArray("\x89PNG\r\n\x1a\n binary") << -1;
        QTest::newRow("snapshot file") << kSnapshotA << -1;
        // The type is right but the VERSION line is missing, so checking TYPE alone would let it
        // through.
        QTest::newRow("header cut short") << QByteArray("[FORMAT]\r\nTYPE = TOPOLA_LABEL\r\n") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("folder") << QByteArray() << int(Folder);
        QTest::newRow("read fails") << QByteArray() << int(ReadError);
    }
    void damagedLabelFileRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        QTemporaryDir dir;
        f.model->ChangeModelName(K420, QStringLiteral("KMT420-8G"));
        f.model->ChangeModelLabel(K420, QStringLiteral("kept"));
        const QByteArray before = Sum(Labels());
        QString chosen = dir.filePath("damaged.tsl");
        if (kind < 0)
            Write(chosen, content);
        else
            chosen = MakeUnreadable(dir, Unreadable(kind), "damaged.tsl");
        m_answers << chosen;
        ModalCloser closer;
        Action("actionImport")->trigger();
        QCOMPARE(closer.boxTexts, QStringList{QStringLiteral("ラベル設定ファイルを開けませんでした。")});
        QCOMPARE(Sum(Labels()), before);
        // The model must be as it was too: a file has to be found good before its labels replace
        // those in memory.
        QCOMPARE(f.model->GetModelLabel(K420), QStringLiteral("kept"));
    }

    // Removes the label file and does not put it back, so a slot added after this one has to make
    // its own.
    void exportWithoutWorkingFileWarns()
    {
        QTemporaryDir dir;
        QFile::remove(Labels());
        const QString target = dir.filePath("out.tsl");
        Write(target, "older");
        m_answers << target;
        ModalCloser closer;
        Action("actionExport")->trigger();
        QCOMPARE(closer.boxTexts, QStringList{QStringLiteral("ラベル設定ファイルの保存に失敗しました。")});
        QCOMPARE(Bytes(target), QByteArray("older"));
    }
};

// The window needs a full QApplication, which this main creates.
QTEST_MAIN(tst_FileCommands)
#include "tst_FileCommands.moc"
