// The capture rights as tools/grant-capture.sh leaves them, on a copy of
// bin/ in a temporary folder: only the capture helper carries a capability
// (cap_net_raw, mode 0750, its group), the window runs with none even when a
// plugin of the user's is loaded through its environment, and a user of the
// group, without any privilege, has the switch side working through the
// helper while one outside the group cannot run it. Needs root.

#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "TestSkip.h"

#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Ids no account has here: setpriv needs none.
constexpr int kMember = 64123;
constexpr int kOutsider = 64124;
constexpr int kGroup = 64125;

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run RunProgram(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Run run;
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        run.err = "did not finish";
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

QStringList AsUser(int uid, int gid, bool inGroup)
{
    QStringList a{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid)};
    a << (inGroup ? QStringLiteral("--groups=%1").arg(kGroup) : QStringLiteral("--clear-groups"));
    a << QStringLiteral("--");
    return a;
}

QByteArray StatusLine(const QByteArray &status, const char *key)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed();
    return QByteArray();
}

} // namespace

class tst_CaptureRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        for (const char *tool : {"setcap", "getcap", "setpriv"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}).isEmpty())
                SkipWholeTest("needs setcap, getcap (libcap2-bin) and setpriv (util-linux)");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                        | QFile::ExeOther));
        // The build's bin/ as it is, the test's driver beside the window, and
        // a capability on the window as an older start.sh left it.
        const QString buildBin = QFileInfo(QStringLiteral(TESS_WINDOW_PROGRAM)).absolutePath();
        QCOMPARE(RunProgram(QStringLiteral("cp"), {"-a", buildBin, m_dir.path()}).exitCode, 0);
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QVERIFY(QFile::copy(QStringLiteral(TESS_RIGHTS_DRIVER), m_bin + "/capture_rights_driver"));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("plugins/styles"))));
        QVERIFY(QFile::copy(QStringLiteral(TESS_PROBE_PLUGIN), m_dir.filePath(QStringLiteral("plugins/styles/libtessprobe.so"))));
        QCOMPARE(RunProgram(QStringLiteral("setcap"), {"cap_net_raw,cap_net_admin=eip", m_bin + "/Tessaline"}).exitCode, 0);

        const Run grant = RunProgram(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh"),
                                     {"--bin", m_bin, "--group", QString::number(kGroup)});
        QVERIFY2(grant.exitCode == 0, grant.err.constData());
    }

    void onlyTheHelperHoldsARight()
    {
        const Run caps = RunProgram(QStringLiteral("getcap"), {"-r", m_dir.path()});
        const QList<QByteArray> lines = caps.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first(), QByteArray(m_bin.toLocal8Bit() + "/tess-capture-helper cap_net_raw=ep"));
        struct stat info;
        QCOMPARE(stat(QByteArray(m_bin.toLocal8Bit() + "/tess-capture-helper").constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), 0750);
        QCOMPARE(int(info.st_uid), 0);
        QCOMPARE(int(info.st_gid), kGroup);
    }

    // Through env: setpriv itself may still hold root's file access when it
    // starts the program it is given.
    void outsiderCannotRunTheHelper()
    {
        const Run run = RunProgram(QStringLiteral("setpriv"), AsUser(kOutsider, kOutsider, false)
                                                                  << "/usr/bin/env" << m_bin + "/tess-capture-helper"
                                                                  << "capture" << "lo");
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains("Permission denied"), run.err.constData());
    }

    // The switch side through the helper, as a member without privilege.
    void memberWorksThroughTheHelper()
    {
        NetnsVethPair pair(QStringLiteral("cri"));
        SwitchEmulatorProcess emulator;
        QString error;
        QVERIFY2(pair.Create(&error), qPrintable(error));
        QVERIFY2(emulator.Start(pair, &error), qPrintable(error));
        QVERIFY(emulator.Command(QStringLiteral("switches 2")));
        QVERIFY(emulator.Command(QStringLiteral("param 1 0x0106 * * text rights-probe")));
        emulator.MarkLog();
        const Run run = RunProgram(QStringLiteral("setpriv"), AsUser(kMember, kMember, true)
                                                                 << m_bin + "/capture_rights_driver" << pair.HostInterface()
                                                                 << QString::fromLatin1(pair.HostMac().toHex()));
        QVERIFY2(run.exitCode == 0, (run.out + run.err).constData());
        for (const char *step : {"open ok", "search ok", "read ok", "ip ok", "firmware ok"})
            QVERIFY2(run.out.contains(step), run.out.constData());
        QVERIFY2(run.out.contains("CapEff:\t0000000000000000"), run.out.constData());
        QVERIFY(emulator.Count(QRegularExpression(QStringLiteral("pdu=8 .*id=0x1013"))) >= 1);
        pair.Remove();
    }

    // The window as a member, with a style plugin of the user's loaded
    // through its environment: neither has a capability.
    void windowAndItsPluginsHoldNone()
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + "/runtime"));
        QCOMPARE(RunProgram(QStringLiteral("chown"), {"-R", QStringLiteral("%1:%1").arg(kMember), home}).exitCode, 0);
        QVERIFY(QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString probe = home + "/probe.txt";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + "/runtime");
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), m_dir.filePath(QStringLiteral("plugins")));
        env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), QStringLiteral("tessprobe"));
        env.insert(QStringLiteral("TESS_PROBE_OUT"), probe);
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(QStringLiteral("setpriv"), AsUser(kMember, kMember, true) << m_bin + "/Tessaline");
        QVERIFY(window.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(probe).size() > 0 || window.state() == QProcess::NotRunning, 60000);
        QFile status(QStringLiteral("/proc/%1/status").arg(window.processId()));
        QByteArray windowStatus;
        if (status.open(QIODevice::ReadOnly))
            windowStatus = status.readAll();
        window.terminate();
        if (!window.waitForFinished(20000)) {
            window.kill();
            window.waitForFinished(5000);
        }
        QFile probeFile(probe);
        QVERIFY2(probeFile.open(QIODevice::ReadOnly), "the probe plugin was not loaded");
        QCOMPARE(probeFile.readAll().trimmed(), QByteArray("CapEff:\t0000000000000000"));
        QCOMPARE(StatusLine(windowStatus, "Uid:").split('\t').first(), QByteArray::number(kMember));
        QCOMPARE(StatusLine(windowStatus, "CapEff:"), QByteArray("0000000000000000"));
        QCOMPARE(StatusLine(windowStatus, "CapPrm:"), QByteArray("0000000000000000"));
    }

private:
    QTemporaryDir m_dir;
    QString m_bin;
};

QTEST_GUILESS_MAIN(tst_CaptureRights)
#include "tst_CaptureRights.moc"
