// The program ended by a signal (a session logout, kill, a service manager,
// Ctrl+C): SIGTERM, SIGINT and SIGHUP close the window the way the user's
// close does, so the settings store is written and the program exits
// normally. The real program, in a network namespace of the test's own with
// one veth pair (its frames reach only the pair's other end), so that it
// starts without the no-adapter box.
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
    void cleanupTestCase();

private:
    QString m_program;
};

void tst_TerminationSignals::initTestCase()
{
    m_program = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin/Tessaline");
    QVERIFY2(QFileInfo::exists(m_program), qPrintable(m_program));
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "add", "tts0", "type", "veth", "peer", "name", "tts1"}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", "tts0", "up"}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", "tts1", "up"}), 0);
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

void tst_TerminationSignals::signalWritesSettings()
{
    QFETCH(int, number);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));   // the start-up's debug line is the gate
    const QString settingsFile = home.path() + QStringLiteral("/config/Kalvex/Tessavo.conf");

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, this, [&] { output += program.readAll(); });
    program.start(m_program, QStringList());
    QVERIFY(program.waitForStarted());
    // The window is built and the signals are caught from here on.
    QTRY_VERIFY2_WITH_TIMEOUT(output.contains("SIGTERM, SIGINT and SIGHUP close the window"),
                              output.right(2000).constData(), 60000);
    QVERIFY(!QFileInfo::exists(settingsFile));

    QCOMPARE(kill(pid_t(program.processId()), number), 0);
    QVERIFY2(program.waitForFinished(30000), output.right(2000).constData());
    output += program.readAll();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(output.contains("the window closes"), output.right(2000).constData());

    QSettings settings(settingsFile, QSettings::IniFormat);
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/MoniTimeIntSlave")).toInt(), 3);
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/CompTargetDevice")).toBool(), true);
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
