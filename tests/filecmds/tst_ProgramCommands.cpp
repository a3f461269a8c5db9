// The outside programs and the information boxes through the real window,
// offscreen and without a display for window look-ups: the switch's web
// page (URLs caught by a URL handler), the network settings and Dante
// Controller (fake programs), the About box and the legal notice.

#include "DebugLines.h"
#include "LegalDialog.h"
#include "LegalNoticeText.h"
#include "ModalCloser.h"
#include "ModelDetailInfo.h"
#include "ModuleVersionInfo.h"
#include "SelectionTestSupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// The two devices the fixture creates: VRD as a "VRD1-16" and K420 as a "KMT420-8G". The web page
// test selects K420, whose address it sets anew for each row.
const QByteArray VRD = MakerMac(1), K420 = MakerMac(2);

// A started program is a new process on a machine that may be running the
// whole suite beside it; the wait ends as soon as it has written.
constexpr int kProgramWaitMs = 20000;

// A program that writes its arguments to `marker`, then, a moment later,
// "alive" below them; one that cannot run names an interpreter that is not
// there.
void WriteFakeProgram(const QString &path, const QString &marker, bool runs = true)
{
    // The path may name folders that are not there yet, such as "Dante/Dante Controller" in an
    // empty temporary folder; mkpath creates the whole chain and succeeds if it already exists.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY returns from this helper only. The calling test is marked as failed but
    // runs on without its program.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The first line goes in by a rename: a second start of the same program
    // (both Dante Controller buttons) must not empty the marker under a
    // reader's eyes, as a truncating write would.
    file.write(QStringLiteral("#!%2\necho \"started $*\" > '%1'.$$ && /bin/mv -f '%1'.$$ '%1'\n/bin/sleep 1\n"
                              "echo alive >> '%1'\n")
                   .arg(marker, runs ? QStringLiteral("/bin/sh") : QStringLiteral("/nonexistent/sh"))
                   .toUtf8());
    // Closed before anyone starts it, so that the whole script is on disk and no write handle is
    // left: Linux can refuse to execute a file that is open for writing.
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

// Pictures for people to look at, under build/screenshots.
void SaveShot(QWidget *widget, const QString &name)
{
    // With TESS_BINARY_DIR set to "/b" a picture goes to "/b/screenshots/about-box.png"; without
    // it, below the current folder. The result of save() is not checked, so a picture never
    // decides a test.
    const QString binary = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR"));
    const QString dir = (binary.isEmpty() ? QDir::currentPath() : binary) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    widget->grab().save(dir + QLatin1Char('/') + name);
}

// A file that does not exist yet reads as an empty string, so the waiting macros can poll a marker
// before the program has written it.
QString ReadText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Stands in for the browser. QDesktopServices finds the slot by its name at run time, so the class
// needs Q_OBJECT, and renaming open() means changing the string passed to setUrlHandler() too.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// All tests share one window from the fixture, and Qt Test runs them in the order they are
// declared. Each test sets up its environment variables, files or handler, triggers the command
// with a ModalCloser in place to collect the boxes, and puts the environment back before it checks
// anything, because a failed check leaves the test at once. danteControllerOutlivesTheWindow()
// replaces the window, and the tests after it run on the new one.
class tst_ProgramCommands : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    QByteArray m_path;
    // Looks the action up by object name. An unknown name gives a null pointer, which the callers
    // use unchecked, so a renamed action must be renamed here as well.
    QAction *Action(const char *name) { return f.window->findChild<QAction *>(name); }

private slots:
    void initTestCase()
    {
        // Window look-ups find no display: Dante Controller is never "running".
        qunsetenv("DISPLAY");
        // Kept because the network settings test replaces PATH as a whole and has to put it back.
        m_path = qgetenv("PATH");
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}});
        f.SeeVrd1(VRD);
    }
    void cleanupTestCase()
    {
        qputenv("PATH", m_path);
        f.Destroy();
    }

    // ---- The switch's web page ----

    void webPageOpensOnlyAValidAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url");   // empty: the warning, nothing opened
        QTest::newRow("plain") << "192.168.0.10" << "http://192.168.0.10";
        // Leading zeros do not make a number octal: "010" is 10, not 8, and the URL carries the
        // plain decimal form.
        QTest::newRow("leading zeros") << "192.168.000.010" << "http://192.168.0.10";
        QTest::newRow("edges") << "0.0.0.255" << "http://0.0.0.255";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("three numbers") << "192.168.0" << "";
        QTest::newRow("five numbers") << "1.2.3.4.5" << "";
        QTest::newRow("over 255") << "192.168.0.256" << "";
        // The value counts, not the number of digits: "0010" has four and is still 10, within 0 to
        // 255.
        QTest::newRow("more zeros") << "192.168.0.0010" << "http://192.168.0.10";
        // This row and the next hold the parts to digits alone; a lenient number conversion could
        // take a sign or a leading blank.
        QTest::newRow("sign") << "192.168.0.+1" << "";
        QTest::newRow("blank") << " 192.168.0.1" << "";
        QTest::newRow("empty number") << "192..0.1" << "";
        QTest::newRow("path after it") << "192.168.0.1/x" << "";
        QTest::newRow("user part") << "a@192.168.0.1" << "";
        // The first character is a full-width digit one, which Unicode counts as a decimal digit.
        // Only the ASCII digits are taken.
        QTest::newRow("other digits") << QString::fromUtf8("１92.168.0.1") << "";
    }
    void webPageOpensOnlyAValidAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        UrlCatcher catcher;
        // From here on an http address opened through QDesktopServices goes to the catcher in this
        // process, and no browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        ModelDetailInfo detail;
        detail.SetIpAddress(address);
        f.model->SetModelDetailInfo(K420, detail);
        f.window->SetSelectMACAddress(K420);
        ModalCloser closer;
        f.window->Widget<QPushButton>("pushButtonWebSetting")->click();
        // Unset before the checks: a failing one returns at once and would leave the handler
        // registered for later tests.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        if (url.isEmpty()) {
            QVERIFY(catcher.urls.isEmpty());
            QCOMPARE(closer.boxTexts, QStringList{QStringLiteral("IPアドレスが不正なためWeb設定画面を開けません。")});
            QCOMPARE(closer.boxTitles, QStringList{QStringLiteral("警告")});
        } else {
            QVERIFY(closer.boxTexts.isEmpty());
            QCOMPARE(catcher.urls.size(), 1);
            QCOMPARE(catcher.urls.first().toString(), url);
        }
    }

    // ---- The network settings ----

    void networkSettingsStartTheFirstProgramFound_data()
    {
        QTest::addColumn<QStringList>("programs");   // on PATH
        QTest::addColumn<bool>("runs");              // false: its interpreter is missing
        // Written as program, colon, first marker line. An empty text means that nothing may start
        // and the warning is expected.
        QTest::addColumn<QString>("started");        // which one, and its arguments
        // The blank at the end belongs to the result: the script echoes "started $*", and without
        // arguments only "started " remains.
        QTest::newRow("connection editor first") << QStringList{"nm-connection-editor", "gnome-control-center"}
                                                 << true << "nm-connection-editor:started ";
        QTest::newRow("desktop settings") << QStringList{"gnome-control-center"} << true
                                          << "gnome-control-center:started network";
        // Nothing started: the box names what was looked for.
        QTest::newRow("none") << QStringList{} << true << "";
        // The file is on PATH and executable, but its interpreter is missing, so the start itself
        // fails. With no other candidate the user gets the same warning as when nothing is found.
        QTest::newRow("cannot start") << QStringList{"nm-connection-editor"} << false << "";
    }
    void networkSettingsStartTheFirstProgramFound()
    {
        QFETCH(QStringList, programs);
        QFETCH(bool, runs);
        QFETCH(QString, started);
        // Programs and markers are kept in separate folders, so an empty `out` shows that nothing
        // ran.
        QTemporaryDir bin, out;
        for (const QString &program : programs)
            WriteFakeProgram(bin.filePath(program), out.filePath(program), runs);
        // PATH holds nothing but the fake programs, so a real settings program on the machine
        // cannot be picked. The started script inherits this PATH, which is why it calls mv and
        // sleep by their full paths.
        qputenv("PATH", QFile::encodeName(bin.path()));
        ModalCloser closer;
        Action("actionSetIPAddress")->trigger();
        qputenv("PATH", m_path);
        if (started.isEmpty()) {
            // Gives a program started by mistake time to leave its marker before the folder is
            // checked for being empty.
            QTest::qWait(300);
            QVERIFY(QDir(out.path()).isEmpty());
            QCOMPARE(closer.boxTitles, QStringList{QStringLiteral("警告")});
            QCOMPARE(closer.boxTexts,
                     QStringList{QStringLiteral("ネットワーク設定のプログラムが見つかりません。"
                                                "nm-connection-editor, gnome-control-center, kcmshell5 "
                                                "のいずれかをインストールしてください。")});
        } else {
            // "gnome-control-center:started network" splits into the marker's file name and the
            // line expected in it, "started network".
            const QString program = started.section(':', 0, 0);
            // Only the first line is compared, since "alive" joins it about a second later.
            QTRY_COMPARE_WITH_TIMEOUT(ReadText(out.filePath(program)).section('\n', 0, 0), started.section(':', 1),
                                      kProgramWaitMs);
            // Waiting for the last line also keeps the temporary folders in place until the script
            // has done its writing.
            QTRY_VERIFY_WITH_TIMEOUT(ReadText(out.filePath(program)).contains("alive"), kProgramWaitMs);
            // One file means one program: where both are on PATH, the second was not started as
            // well. The script's intermediate file is gone by now, renamed to the marker.
            QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1);
            QVERIFY(closer.boxTexts.isEmpty());
        }
    }

    // ---- Dante Controller, not running ----

    void danteControllerStartedFromProgramFiles_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("result");   // "started" or "warning"
        QTest::newRow("installed") << "ProgramFiles" << true << "started";
        QTest::newRow("not installed") << "ProgramFiles" << false << "warning";
        // No folder to start it from: not found either, and said so.
        QTest::newRow("only ProgramFiles(x86)") << "ProgramFiles(x86)" << true << "warning";
        // Environment names are case-sensitive here, so this is another variable and does not
        // count as "ProgramFiles".
        QTest::newRow("programfiles") << "programfiles" << true << "warning";
        QTest::newRow("no variable") << "" << true << "warning";
    }
    void danteControllerStartedFromProgramFiles()
    {
        QFETCH(QString, variable);
        QFETCH(bool, installed);
        QFETCH(QString, result);
        QTemporaryDir folder, out;
        const QString marker = out.filePath("dante");
        if (installed)
            WriteFakeProgram(folder.filePath("Dante/Dante Controller/DanteController.exe"), marker);
        // Cleared first, so that a value inherited from outside cannot help the rows that expect
        // the warning.
        qunsetenv("ProgramFiles");
        if (!variable.isEmpty())
            qputenv(variable.toLatin1().constData(), QFile::encodeName(folder.path()));
        ModalCloser closer;
        // Both buttons must behave alike, hence the two identical warnings expected below when the
        // program is not found.
        f.window->Widget<QPushButton>("pushButtonDANTE")->click();
        f.window->Widget<QPushButton>("pushButtonDANTEController")->click();
        // In the "no variable" row the name is empty and this call changes nothing.
        qunsetenv(variable.toLatin1().constData());
        if (result == "started") {
            // Both starts write the same marker, so this shows that a program ran; the empty box
            // list shows that neither click was refused.
            QTRY_VERIFY_WITH_TIMEOUT(ReadText(marker).startsWith("started"), kProgramWaitMs);
            QVERIFY(closer.boxTexts.isEmpty());
        } else {
            QCOMPARE(closer.boxTexts,
                     QStringList({QStringLiteral("Dante Controllerが見つかりません。Dante Controllerをインストールしてください。"), QStringLiteral("Dante Controllerが見つかりません。Dante Controllerをインストールしてください。")}));
            QCOMPARE(closer.boxTitles, QStringList({QStringLiteral("警告"), QStringLiteral("警告")}));
            QTest::qWait(300);
            QVERIFY(!QFile::exists(marker));
        }
    }

    // Closing the window does not end the program it started.
    void danteControllerOutlivesTheWindow()
    {
        QTemporaryDir folder, out;
        const QString marker = out.filePath("dante");
        WriteFakeProgram(folder.filePath("Dante/Dante Controller/DanteController.exe"), marker);
        qputenv("ProgramFiles", QFile::encodeName(folder.path()));
        f.window->Widget<QPushButton>("pushButtonDANTE")->click();
        qunsetenv("ProgramFiles");
        // The program must be known to run before the window goes. It then sleeps for a second,
        // and the "alive" it writes afterwards can only come from a process that outlived the
        // window.
        QTRY_VERIFY_WITH_TIMEOUT(ReadText(marker).startsWith("started"), kProgramWaitMs);
        f.window.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ReadText(marker).contains("alive"), kProgramWaitMs);
        {
            // Takes care of boxes that the new window may show while it is being constructed.
            ModalCloser startUp;
            f.window = std::make_unique<TreeTestWindow>();
        }
        // The new window is joined to the fixture's existing objects. get() passes no ownership:
        // they stay with the fixture, as they did when the first window was destroyed.
        f.window->model = f.model.get();
        f.window->manager = f.manager.get();
        f.window->snapshot = f.snapshot.get();
    }

    // ---- About ----

    void aboutBoxShowsNameVersionAndCopyright()
    {
        ModuleVersionInfo info;
        QCOMPARE(VRDmonitor::GetVersionInfo(info), 0);
        QCOMPARE(info.productVersion, QStringLiteral("V1.1.0"));
        QCOMPARE(info.fileVersion, QStringLiteral("1.1.0.0"));
        QCOMPARE(info.productName, QStringLiteral("Tessaline"));
        ModalCloser closer;
        // Runs while the box is still on the screen, the only time its picture can be taken.
        closer.whileOpen = [](QWidget *box) { SaveShot(box, QStringLiteral("about-box.png")); };
        Action("actionAbout")->trigger();
        QCOMPARE(closer.boxTexts.size(), 1);
        QVERIFY2(closer.boxTexts.first().startsWith(QStringLiteral("<h2>Tessaline V1.1.0</h2>")),
                 qPrintable(closer.boxTexts.first()));
        QVERIFY(closer.boxTexts.first().contains(QStringLiteral("Copyright (C) Kalvex Corporation")));
    }

    // ---- Legal notice ----

    void legalWindowFromTheMenu()
    {
        ModalCloser closer;
        QStringList shown;
        // Runs while the dialog is open. A failed check in here leaves the lambda only, before the
        // text is added to `shown`, so the count of two below fails as well.
        closer.onDialog = [&](QDialog *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Legal"));
            QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
            auto *edit = dialog->findChild<QPlainTextEdit *>("plainTextEdit");
            QVERIFY(edit && edit->isReadOnly());
            shown << edit->toPlainText();
            SaveShot(dialog, QStringLiteral("legal-dialog.png"));
            dialog->findChild<QDialogButtonBox *>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        };
        Action("actionLegal")->trigger();
        // A closed dialog must not stay behind as a child of the window, or each opening would add
        // another.
        QVERIFY(f.window->findChildren<LegalDialog *>().isEmpty());
        Action("actionLegal")->trigger();
        QVERIFY(f.window->findChildren<LegalDialog *>().isEmpty());
        QCOMPARE(closer.dialogs, QStringList({"LegalDialog", "LegalDialog"}));
        QCOMPARE(shown.size(), 2);

        // Headings flush left, body indented three blanks, rules of 80 dashes.
        const QStringList lines = shown.first().split('\n');
        int rules = 0, headings = 0, body = 0;
        for (const QString &line : lines) {
            if (line.startsWith('-')) {
                QCOMPARE(line, QString(80, '-'));
                ++rules;
            } else if (line.startsWith(QLatin1String("   ")) || line.isEmpty()) {
                // Empty lines count as body. A line indented by only one or two blanks falls
                // through to the heading branch and fails there.
                ++body;
            } else {
                QVERIFY2(!line.startsWith(' ') && !line.startsWith(QLatin1String("##")), qPrintable(line));
                ++headings;
            }
        }
        // Lower bounds rather than exact counts, so the notice can grow without a change here.
        QVERIFY(rules >= 4);
        QVERIFY(headings >= 5);
        QVERIFY(body > 50);
        for (const char *name : {"Qt 5", "libpcap", "Avahi"})
            QVERIFY2(shown.first().contains(QLatin1String(name)), name);
    }

    void legalTextIsPlainAscii()
    {
        int texts = 0;
        // The array of texts ends with a null pointer, which stops the loop; `texts` counts the
        // entries before it.
        for (const char *const *notice = LegalNoticeTexts(); *notice; ++notice, ++texts) {
            const QByteArray text(*notice);
            QVERIFY(!text.isEmpty());
            QVERIFY(text.endsWith('\n'));
            for (int i = 0; i < text.size(); ++i) {
                // Plain char may be signed, and a byte such as 0xE3 would then be negative; as
                // unsigned it is 227, and the message prints it properly.
                const unsigned char c = static_cast<unsigned char>(text.at(i));
                // Tabs and carriage returns are refused too: the line feed is the one control
                // character allowed.
                QVERIFY2((c >= 0x20 && c < 0x7f) || c == '\n',
                         qPrintable(QStringLiteral("byte 0x%1 at %2").arg(c, 2, 16, QLatin1Char('0')).arg(i)));
            }
        }
        QCOMPARE(texts, 1);
    }

    void legalMarkup_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        const QString rule(80, '-');
        // The line feed at the end opens one more, empty line, which is shown as a body line of
        // three blanks. That is where the "   \n" at the end of this and other rows comes from.
        QTest::newRow("rule drops what follows") << QByteArray("##--xyz\n") << rule + "\n   \n";
        QTest::newRow("heading") << QByteArray("##* Title\nbody") << "Title\n   body\n";
        // The heading mark is "##*" with a blank after it; without the blank the line is body text
        // and keeps its marks.
        QTest::newRow("no blank: body") << QByteArray("##*x\n") << "   ##*x\n   \n";
        QTest::newRow("marker only") << QByteArray("##* \n") << "\n   \n";
        // A rule needs two dashes after "##", so this three-character line is plain body.
        QTest::newRow("short line") << QByteArray("##-") << "   ##-\n";
        QTest::newRow("empty text") << QByteArray() << "   \n";
        QTest::newRow("last line without line feed") << QByteArray("a\nb") << "   a\n   b\n";
        QTest::newRow("empty lines") << QByteArray("a\n\nb\n") << "   a\n   \n   b\n   \n";
        // 300 characters must come out whole on one line, indented once and neither cut nor
        // wrapped at 256.
        const QByteArray longLine(300, 'x');
        QTest::newRow("longer than 256") << longLine + "\n" << "   " + QString::fromLatin1(longLine) + "\n   \n";
    }
    void legalMarkup()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        // Created before the dialog, so that it also catches debug lines written while the dialog
        // is constructed and filled.
        const DebugLines lines(DebugLines::Quiet);
        LegalDialog dialog;
        QCOMPARE(dialog.setLegalText(text.constData()), 0);
        QCOMPARE(dialog.findChild<QPlainTextEdit *>("plainTextEdit")->toPlainText(), shown);
        // The notice and the row, every line of them searched: not one
        // debug line for the searches.
        QCOMPARE(lines.Count(QStringLiteral("kvx_strnchr")), 0);
    }

    void strnchr()
    {
        const char *text = "ab\ncd";
        // Starts at a valid place so that each call has to write its own result: first the line
        // feed at index 2, then null.
        const char *found = text;
        // The third argument is 1, yet the line feed at index 2 is still found; callers must not
        // take that argument for a limit on the characters searched.
        QCOMPARE(LegalDialog::kvx_strnchr(text, '\n', 1, &found), 0);
        QCOMPARE(found, text + 2);
        // A character that is not there gives this code instead of 0 and sets `found` to null, so
        // the earlier hit does not linger.
        QCOMPARE(LegalDialog::kvx_strnchr(text, 'z', 256, &found), 0x10000001);
        QCOMPARE(found, static_cast<const char *>(nullptr));
    }
};

QTEST_MAIN(tst_ProgramCommands)
#include "tst_ProgramCommands.moc"
