// The window as the user meets it: its title and least size, the place it
// reopens at, its language, and the Japanese face behind "Meiryo UI". Runs on
// an X server of its own (Xvfb) when one can be started, so that the window
// system, not the offscreen stand-in, places the window.
#include "FontSubstitution.h"
#include "ShellTestSupport.h"
#include "Translation.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QSettings>
#include <QMenu>
#include <QProcess>
#include <QTextStream>
#include <QTranslator>
#include <QtTest>

namespace {

// Set in a child's environment: the child starts the window and prints what
// it shows instead of running the tests.
const char kChildMode[] = "TST_MAINWINDOW_CHILD";

QString ProgramFolder()
{
    return QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin");
}

// Child mode: start as the program does, under the LANG and with the
// arguments the parent gave, and print the texts that show.
int PrintTexts(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallFontSubstitutions();
    QTranslator translator;
    InstallEnglishTranslation(app, translator, ProgramFolder(), QStringLiteral("Tessaline"));
    BoxCloser boxes;
    auto window = MakeWindow();   // the scripted facade lists no adapter
    window->show();
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << window->windowTitle() << '\n';
    out << window->findChild<QMenu *>(QStringLiteral("menu_File"))->title() << '\n';
    for (const QString &seen : boxes.Seen())
        out << seen << '\n';
    return 0;
}

// Runs the child mode with `lang`, `arguments` and its own home; the lines it printed.
QStringList RunChild(const QString &lang, const QStringList &arguments, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), lang);
    env.insert(QString::fromLatin1(kChildMode), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return {QStringLiteral("child failed")};
    return QString::fromUtf8(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void opensTitledAtLeastMinimumSize();
    void reopensWhereClosed();
    void language_data();
    void language();
    void japaneseFaceForMeiryo();
    void snapshotFileArgument_data();
    void snapshotFileArgument();

private:
    QTemporaryDir m_home;
};

void tst_MainWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
    qInfo("platform: %s", qPrintable(QGuiApplication::platformName()));
}

void tst_MainWindow::init()
{
    QSettings().clear();
}

void tst_MainWindow::opensTitledAtLeastMinimumSize()
{
    BoxCloser boxes;
    auto window = MakeWindow();
    window->show();
    window->ApplyWindowGeometry();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->windowTitle(), QStringLiteral("Kalvex Tessaline"));
    // No saved place: the frame's corner at the screen origin, 1200 x 700 outside.
    QTRY_COMPARE(window->frameGeometry().topLeft(), QPoint(0, 0));
    QCOMPARE(window->frameGeometry().size(), QSize(1200, 700));
    window->resize(600, 400);
    QTest::qWait(50);
    QVERIFY(window->frameGeometry().width() >= 1200);
    QVERIFY(window->frameGeometry().height() >= 700);
}

void tst_MainWindow::reopensWhereClosed()
{
    BoxCloser boxes;
    QRect where;
    {
        auto window = MakeWindow();
        window->show();
        window->ApplyWindowGeometry();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(150, 120, 1300, 820);
        QTRY_COMPARE(window->geometry(), QRect(150, 120, 1300, 820));
        where = window->geometry();
        QVERIFY(window->close());
    } // the settings are written here
    auto again = MakeWindow();
    again->show();
    again->ApplyWindowGeometry();
    QVERIFY(QTest::qWaitForWindowExposed(again.get()));
    QTRY_COMPARE(again->geometry(), where);
}

void tst_MainWindow::language_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English") << "en_US.UTF-8"
                             << QStringList{"Kalvex Tessaline", "&File", "Warning|The PC has no network interface."};
    QTest::newRow("Japanese") << "ja_JP.UTF-8"
                              << QStringList{"Kalvex Tessaline", "ファイル(&F)", "警告|PCにネットワークインターフェースがありません。"};
}

void tst_MainWindow::language()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, texts);
    if (qEnvironmentVariableIsEmpty("TESS_BINARY_DIR"))
        QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
    QTemporaryDir home;
    const QStringList printed = RunChild(lang, {}, home.path());
    for (const QString &text : texts)
        QVERIFY2(printed.contains(text), qPrintable(text + " not in: " + printed.join(" / ")));
}

void tst_MainWindow::japaneseFaceForMeiryo()
{
    InstallFontSubstitutions();
    BoxCloser boxes;
    auto window = MakeWindow();
    // The form keeps its face name; the toolkit resolves it to the installed gothic.
    QCOMPARE(window->centralWidget()->font().family(), QStringLiteral("Meiryo UI"));
    const QString face = QFontInfo(window->centralWidget()->font()).family();
    QVERIFY2(face.startsWith(QStringLiteral("IPA")), qPrintable(face));
}

void tst_MainWindow::snapshotFileArgument_data()
{
    QTest::addColumn<QString>("given");   // "file", "missing", or "two" arguments
    QTest::newRow("one file replaces the working file") << "file";
    QTest::newRow("unreadable file keeps it") << "missing";
    QTest::newRow("two arguments are ignored") << "two";
}

void tst_MainWindow::snapshotFileArgument()
{
    QFETCH(QString, given);
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/data/Kalvex/Tessavo");
    QVERIFY(QDir().mkpath(folder));
    const QString working = folder + QStringLiteral("/snapshot.tss");
    // Both are snapshot files: one that is not is refused, and a working
    // file that is not one is moved aside at start.
    const QByteArray old("[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\na4c1e0000001_2 = a4c1e0000002\n");
    const QByteArray fresh("[FORMAT]\nTYPE = NETWORK_SNAPSHOT\nVERSION = 1.0\n\n[CONNECTION]\na4c1e0000001_3 = a4c1e0000002\n");
    {
        QFile f(working);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    const QString source = home.path() + QStringLiteral("/given.tss");
    {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(fresh);
    }
    QStringList arguments{source};
    if (given == QLatin1String("missing"))
        arguments = QStringList{home.path() + QStringLiteral("/none.tss")};
    else if (given == QLatin1String("two"))
        arguments << source;
    const QStringList printed = RunChild(QStringLiteral("ja_JP.UTF-8"), arguments, home.path());
    QVERIFY2(!printed.contains(QStringLiteral("child failed")), "child failed");
    QFile f(working);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), given == QLatin1String("file") ? fresh : old);
    const QString failed = QStringLiteral("エラー|指定されたスナップショットファイルからの起動に失敗しました。");
    QCOMPARE(printed.contains(failed), given == QLatin1String("missing"));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildMode))
        return PrintTexts(argc, argv);
    XvfbServer x("1920x1200x24");
    XvfbServer::UseForThisProcess(x);
    int rc = 0;
    {
        QApplication app(argc, argv);
        tst_MainWindow test;
        rc = QTest::qExec(&test, argc, argv);
    }
    return rc;
}

#include "tst_MainWindow.moc"
