// The real program on an X server of the test's own draws with the raster
// engine alone: started without QT_XCB_GL_INTEGRATION it loads no GL
// integration of the X11 plugin (and with it no GL driver, half the window's
// memory), while a GL integration the user chose stands. The program runs in
// a network namespace of the test's own with one veth pair, so that it
// starts without the no-adapter box. Needs root.
#include "DesktopWindows.h"
#include "ProgramRun.h"
#include "TestSkip.h"
#include "XvfbServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>

class tst_WindowDrawing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void glIntegrationOnlyWhenChosen_data();
    void glIntegrationOnlyWhenChosen();
    void cleanupTestCase();

private:
    QString m_program;
    XvfbServer m_x;
};

namespace {

constexpr int kStartUpMs = 25000;
constexpr int kCloseMs = 15000;

// The shared objects the process `pid` has mapped.
QByteArray Mapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

void tst_WindowDrawing::initTestCase()
{
    m_program = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin/Tessaline");
    QVERIFY2(QFileInfo::exists(m_program), qPrintable(m_program));
    if (!m_x.Start())
        QSKIP("Xvfb could not be started: the X11 plugin's GL integration exists only on a window system");
    // Where the test looks for the program's window.
    qputenv("DISPLAY", QByteArray::fromStdString(m_x.Display()));
    QVERIFY(AddVethPair(QStringLiteral("twd0"), QStringLiteral("twd1")));
}

void tst_WindowDrawing::cleanupTestCase()
{
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "twd0"});
}

void tst_WindowDrawing::glIntegrationOnlyWhenChosen_data()
{
    QTest::addColumn<QString>("chosen");   // empty: the variable not set
    QTest::addColumn<bool>("loaded");
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("the user's xcb_glx") << QStringLiteral("xcb_glx") << true;
}

void tst_WindowDrawing::glIntegrationOnlyWhenChosen()
{
    QFETCH(QString, chosen);
    QFETCH(bool, loaded);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = ProgramEnvironment(home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(m_x.Display()));
    env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!chosen.isEmpty())
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), chosen);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
    program.start(m_program, QStringList());
    QVERIFY(program.waitForStarted());
    // The window is built; the X11 plugin chooses its GL integration when
    // the window is made on the server, so the look waits for it there.
    QVERIFY2(WaitForOutput(program, output, "SIGTERM, SIGINT and SIGHUP close the window", kStartUpMs),
             output.right(2000).constData());
    QTRY_VERIFY_WITH_TIMEOUT(RaiseDesktopWindowByTitlePrefix(QStringLiteral("Kalvex Tessaline")), kStartUpMs);
    const QByteArray mapped = Mapped(program.processId());
    QVERIFY2(mapped.contains("/platforms/libqxcb.so"), "the program does not draw through the X11 plugin");
    QCOMPARE(mapped.contains("/xcbglintegrations/"), loaded);

    QCOMPARE(kill(pid_t(program.processId()), SIGTERM), 0);
    QVERIFY2(program.waitForFinished(kCloseMs), output.right(2000).constData());
}

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists; the X server and the program started from
    // here live in it too.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QCoreApplication app(argc, argv);
    tst_WindowDrawing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowDrawing.moc"
