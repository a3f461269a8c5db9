// The program ended by a signal (a session logout, kill, a service manager,
// Ctrl+C): SIGTERM, SIGINT and SIGHUP close the window the way the user's
// close does, so the settings store is written and the program exits
// normally. The real program, in a network namespace of the test's own with
// one veth pair (its frames reach only the pair's other end), so that it
// starts without the no-adapter box.
#include "ProgramRun.h"
#include "TestSkip.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sched.h>

class tst_TerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalWritesSettings_data();
    void signalWritesSettings();
    void ignoredSignalStaysIgnored_data();
    void ignoredSignalStaysIgnored();
    void cleanupTestCase();

private:
    QString m_program;
};

void tst_TerminationSignals::initTestCase()
{
    m_program = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin/Tessaline");
    QVERIFY2(QFileInfo::exists(m_program), qPrintable(m_program));
    QVERIFY(AddVethPair(QStringLiteral("tts0"), QStringLiteral("tts1")));
}

void tst_TerminationSignals::cleanupTestCase()
{
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tts0"});
}

void tst_TerminationSignals::signalWritesSettings_data()
{
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

namespace {

// A row's bounds for the window to come up and to close: each row fails on
// its own, naming itself, well within the whole test's time-out.
constexpr int kStartUpMs = 25000;
constexpr int kCloseMs = 15000;

QString SettingsFile(const QString &home) { return home + QStringLiteral("/config/Kalvex/Tessavo.conf"); }

// The settings the window's end writes, as a close writes them.
void VerifySettingsWritten(const QString &home)
{
    QSettings settings(SettingsFile(home), QSettings::IniFormat);
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/MoniTimeIntSlave")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/CompTargetDevice")).toBool(), true);
}

// The signals the process `pid` ignores ("SigIgn") or catches ("SigCgt"),
// from its status in /proc.
quint64 SignalMask(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool InMask(quint64 mask, int number) { return mask & (quint64(1) << (number - 1)); }

} // namespace

void tst_TerminationSignals::signalWritesSettings()
{
    QFETCH(int, number);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString settingsFile = SettingsFile(home.path());

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(home.path()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
    program.start(m_program, QStringList());
    QVERIFY(program.waitForStarted());
    // The window is built and the signals are caught from here on.
    QVERIFY2(WaitForOutput(program, output, "SIGTERM, SIGINT and SIGHUP close the window", kStartUpMs),
             output.right(2000).constData());
    QVERIFY(!QFileInfo::exists(settingsFile));

    QCOMPARE(kill(pid_t(program.processId()), number), 0);
    QVERIFY2(program.waitForFinished(kCloseMs), output.right(2000).constData());
    output += program.readAll();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("the window closes"), output.right(2000).constData());

    VerifySettingsWritten(home.path());
}

// Started with a signal ignored (SIGHUP under nohup, SIGINT for a job in the
// background): the program keeps ignoring it, so it outlives its terminal,
// and still closes as the user's close does on SIGTERM.
void tst_TerminationSignals::ignoredSignalStaysIgnored_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("SIGHUP (nohup)") << int(SIGHUP)
                                    << QByteArray("SIGTERM and SIGINT close the window; SIGHUP left ignored");
    QTest::newRow("SIGINT (background job)") << int(SIGINT)
                                             << QByteArray("SIGTERM and SIGHUP close the window; SIGINT left ignored");
}

void tst_TerminationSignals::ignoredSignalStaysIgnored()
{
    QFETCH(int, number);
    QTemporaryDir home;
    QVERIFY(home.isValid());

    QProcess program;
    program.setProcessEnvironment(ProgramEnvironment(home.path()));
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
    // Ignored here while the program starts: an ignored signal stays ignored
    // through exec, as nohup and the shell leave it.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction ours = {};
    QCOMPARE(sigaction(number, &ignore, &ours), 0);
    program.start(m_program, QStringList());
    const bool started = program.waitForStarted();
    QCOMPARE(sigaction(number, &ours, nullptr), 0);
    QVERIFY(started);
    // The log says which signals close it and which one stays ignored.
    QFETCH(QByteArray, said);
    QVERIFY2(WaitForOutput(program, output, said, kStartUpMs), output.right(2000).constData());

    const qint64 pid = program.processId();
    QVERIFY2(InMask(SignalMask(pid, "SigIgn"), number), "the program no longer ignores the signal");
    QVERIFY(InMask(SignalMask(pid, "SigCgt"), SIGTERM));
    // Ignored, it is dropped when it is sent: nothing of it reaches the program.
    QCOMPARE(kill(pid_t(pid), number), 0);
    QCOMPARE(kill(pid_t(pid), number), 0);
    QCOMPARE(program.state(), QProcess::Running);

    QCOMPARE(kill(pid_t(pid), SIGTERM), 0);
    QVERIFY2(program.waitForFinished(kCloseMs), output.right(2000).constData());
    output += program.readAll();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("signal %1: the window closes").arg(SIGTERM).toLatin1()),
             output.right(2000).constData());
    QVERIFY2(!output.contains(QStringLiteral("signal %1:").arg(number).toLatin1()), output.right(2000).constData());
    VerifySettingsWritten(home.path());
}

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists; the program started from here lives in it too.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QCoreApplication app(argc, argv);
    tst_TerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TerminationSignals.moc"
