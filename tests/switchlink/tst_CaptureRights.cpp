// The capture right as tools/grant-capture.sh installs it, as root, from a
// build tree a spare uid owns (through sudo: that uid asks), into an install
// folder of the test's own. Whatever the owner of the tree puts in the
// helper's place (a link to a root-owned program or to a root-only file,
// another program, a hard link, a helper swapped with a link while the grant
// runs), no file outside the install folder changes owner, mode or
// capability, and no file that uid can write carries one; from a root login
// the grant does not take from that tree at all. The real helper is
// installed root:GROUP 0750 with cap_net_raw only: a member without any
// privilege has the switch side working through it, one outside the group
// cannot run it, and the window and a plugin of the user's hold no
// capability. The check start.sh makes before it asks for the grant sees a
// copy of another build, or one not granted, as not installed. Needs root.

#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "ProcStatus.h"
#include "TestSkip.h"

#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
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

Run RunProgram(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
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

// What root may change by mistake, for every file below `root` but those in
// `skip`: owner, group, mode and file capability, links not followed.
QMap<QString, QString> Rights(const QString &root, const QString &skip)
{
    QMap<QString, QString> rights;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + '/')))
            continue;
        struct stat info;
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        char caps[64];
        const ssize_t length = lgetxattr(QFile::encodeName(path).constData(), "security.capability", caps, sizeof caps);
        rights.insert(path, QStringLiteral("%1:%2 %3 caps=%4")
                                .arg(info.st_uid).arg(info.st_gid).arg(info.st_mode, 0, 8)
                                .arg(length > 0 ? QString::fromLatin1(QByteArray(caps, int(length)).toHex()) : QString()));
    }
    return rights;
}

bool HasCapability(const QString &path)
{
    return lgetxattr(QFile::encodeName(path).constData(), "security.capability", nullptr, 0) > 0;
}

QByteArray Contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// As the tree's owner: swaps two names again and again until killed.
pid_t StartSwapping(const QByteArray &a, const QByteArray &b, uid_t owner)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (setresgid(owner, owner, owner) != 0 || setresuid(owner, owner, owner) != 0)
            _exit(1);
        for (;;)
            renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
    }
    return pid;
}

} // namespace

class tst_CaptureRights : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tree;      // the spare uid's build tree: its bin/
    QString m_system;    // files of root's that a link in the tree may point at
    QString m_into;      // the install folder
    QString m_installed;

    QString Helper() const { return m_tree + QStringLiteral("/tess-capture-helper"); }

    // The grant as root; through sudo, the tree's owner is the one asking.
    Run Grant(bool throughSudo)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SUDO_UID"));
        if (throughSudo)
            env.insert(QStringLiteral("SUDO_UID"), QString::number(kMember));
        return RunProgram(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh"),
                          {"--bin", m_tree, "--group", QString::number(kGroup), "--into", m_into}, env);
    }

    bool CopyAsMember(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to) && chown(QFile::encodeName(to).constData(), kMember, kMember) == 0
               && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    // A fresh tree: the installer and, in the helper's place, what the row puts.
    void PrepareTree(const QString &place)
    {
        QDir(m_tree).removeRecursively();
        QDir(m_into).removeRecursively();
        QVERIFY(QDir().mkpath(m_tree));
        QCOMPARE(chown(QFile::encodeName(m_tree).constData(), kMember, kMember), 0);
        QVERIFY(CopyAsMember(QStringLiteral(TESS_INSTALL_PROGRAM), m_tree + "/tess-capture-install"));
        const QByteArray helper = QFile::encodeName(Helper());
        const QString program = m_system + "/program", secret = m_system + "/secret";
        if (place == "link to a root program") {
            QVERIFY(QFile::link(program, Helper()));
        } else if (place == "link to a root-only file") {
            QVERIFY(QFile::link(secret, Helper()));
        } else if (place == "another program") {
            QVERIFY(CopyAsMember(QStringLiteral("/bin/true"), Helper()));
        } else if (place == "hard link of the helper") {
            QVERIFY(CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), m_tree + "/mine"));
            QCOMPARE(link(QFile::encodeName(m_tree + "/mine").constData(), helper.constData()), 0);
        } else if (place == "hard link to a root program") {
            QCOMPARE(link(QFile::encodeName(program).constData(), helper.constData()), 0);
        } else {
            QVERIFY(CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), Helper()));
            if (place == "helper swapped with a link") {
                QVERIFY(QFile::link(program, m_tree + "/decoy"));
                lchown(QFile::encodeName(m_tree + "/decoy").constData(), kMember, kMember);
            }
        }
        if (place.contains("link"))   // the link itself the owner's, as a link the owner made
            lchown(helper.constData(), kMember, kMember);
    }

    // What no grant may do, whatever was in the helper's place.
    void CheckNothingElseChanged(const QMap<QString, QString> &before)
    {
        QCOMPARE(Rights(m_dir.path(), m_into), before);
        const QMap<QString, QString> now = Rights(m_dir.path(), QString());
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (!HasCapability(it.key()))
                continue;
            QCOMPARE(it.key(), m_installed);
            QCOMPARE(it.value().section(' ', 0, 1), QStringLiteral("0:%1 100750").arg(kGroup));
            QCOMPARE(Contents(m_installed), Contents(QStringLiteral(TESS_HELPER_PROGRAM)));
        }
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        for (const char *tool : {"getcap", "setpriv"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"}).isEmpty())
                SkipWholeTest("needs getcap (libcap2-bin) and setpriv (util-linux)");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                        | QFile::ExeOther));
        m_tree = m_dir.filePath(QStringLiteral("home/build/bin"));
        m_system = m_dir.filePath(QStringLiteral("system"));
        m_into = m_dir.filePath(QStringLiteral("libexec/tessaline"));
        m_installed = m_into + QStringLiteral("/tess-capture-helper");
        QVERIFY(QDir().mkpath(m_system));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("libexec"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("home/build"))));
        for (const char *folder : {"home", "home/build"})
            QCOMPARE(chown(QFile::encodeName(m_dir.filePath(QLatin1String(folder))).constData(), kMember, kMember), 0);
        // A stand-in for a system program (root:root 0755) and a root-only file.
        QVERIFY(QFile::copy(QStringLiteral("/bin/true"), m_system + "/program"));
        QVERIFY(QFile::setPermissions(m_system + "/program", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                  | QFile::ReadGroup | QFile::ExeGroup
                                                                  | QFile::ReadOther | QFile::ExeOther));
        QFile secret(m_system + "/secret");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("root only\n");
        secret.close();
        QVERIFY(secret.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("plugins/styles"))));
        QVERIFY(QFile::copy(QStringLiteral(TESS_PROBE_PLUGIN), m_dir.filePath(QStringLiteral("plugins/styles/libtessprobe.so"))));
    }

    void grantTakesOnlyTheHelper_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("throughSudo");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("said");
        QTest::newRow("link to a root program") << "link to a root program" << true << false << "a link";
        QTest::newRow("link to a root-only file") << "link to a root-only file" << true << false << "a link";
        QTest::newRow("another program") << "another program" << true << false << "not the capture helper";
        QTest::newRow("hard link of the helper") << "hard link of the helper" << true << false << "hard links";
        QTest::newRow("hard link to a root program") << "hard link to a root program" << true << false << "hard links";
        QTest::newRow("root login, the user's tree") << "helper" << false << false << "root-owned checkout";
        QTest::newRow("the helper") << "helper" << true << true << "installed";
    }
    void grantTakesOnlyTheHelper()
    {
        QFETCH(QString, place);
        QFETCH(bool, throughSudo);
        QFETCH(bool, installs);
        QFETCH(QString, said);
        PrepareTree(place);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = Rights(m_dir.path(), m_into);
        const Run grant = Grant(throughSudo);
        QVERIFY2((grant.exitCode == 0) == installs, (grant.out + grant.err).constData());
        QVERIFY2((grant.out + grant.err).contains(said.toLatin1()), (grant.out + grant.err).constData());
        CheckNothingElseChanged(before);
        QCOMPARE(QFileInfo::exists(m_installed), installs);
        if (installs) {
            const Run caps = RunProgram(QStringLiteral("getcap"), {m_installed});
            QCOMPARE(caps.out.trimmed(), QByteArray(m_installed.toLocal8Bit() + " cap_net_raw=ep"));
        }
    }

    // The owner swaps the helper and a link to a root program while grants
    // run: each grant installs the helper or refuses, never anything else.
    void grantWhileTheTreeChanges()
    {
        PrepareTree(QStringLiteral("helper swapped with a link"));
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = Rights(m_dir.path(), m_into);
        const pid_t swapper = StartSwapping(QFile::encodeName(Helper()), QFile::encodeName(m_tree + "/decoy"), kMember);
        QVERIFY(swapper > 0);
        QByteArray failures;
        for (int i = 0; i < 20; ++i) {
            const Run grant = Grant(true);
            if (grant.exitCode != 0 && !grant.err.contains("a link") && !grant.err.contains("not found"))
                failures += grant.err;
        }
        kill(swapper, SIGKILL);
        waitpid(swapper, nullptr, 0);
        // The two names end in either order.
        QMap<QString, QString> after = Rights(m_dir.path(), m_into);
        const QString helper = Helper(), decoy = m_tree + "/decoy";
        if (after.value(helper) != before.value(helper))
            std::swap(after[helper], after[decoy]);
        QCOMPARE(after, before);
        QVERIFY2(failures.isEmpty(), failures.constData());
        CheckNothingElseChanged(Rights(m_dir.path(), m_into));
    }

    // What start.sh and the demo look at before they ask for the grant: the
    // installed copy is of this build, granted, and the user in its group.
    void installedCheckSeesTheBuild_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("installed, of this build") << QString() << "root" << 0;
        QTest::newRow("the build changed the helper") << "rebuilt" << "root" << 1;
        QTest::newRow("not granted") << "no capability" << "root" << 1;
        QTest::newRow("user not in the group") << QString() << "nobody" << 1;
    }
    void installedCheckSeesTheBuild()
    {
        QFETCH(QString, change);
        QFETCH(QString, user);
        QFETCH(int, exitCode);
        // A build folder whose installer names the test's install folder.
        const QString bin = m_dir.filePath(QStringLiteral("checked/bin"));
        const QString into = m_dir.filePath(QStringLiteral("checked/libexec"));
        QDir(m_dir.filePath(QStringLiteral("checked"))).removeRecursively();
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), bin + "/tess-capture-helper"));
        QFile stub(bin + "/tess-capture-install");
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write("#!/bin/sh\necho '" + QFile::encodeName(into) + "'\n");
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const Run install = RunProgram(QStringLiteral(TESS_INSTALL_PROGRAM),
                                       {"--trust", "0", "--group", "0", "--into", into, bin + "/tess-capture-helper"});
        QVERIFY2(install.exitCode == 0, install.err.constData());
        if (change == "rebuilt") {
            QFile helper(bin + "/tess-capture-helper");
            QVERIFY(helper.open(QIODevice::Append));
            helper.write("x");
        } else if (change == "no capability") {
            QCOMPARE(removexattr(QFile::encodeName(into + "/tess-capture-helper").constData(), "security.capability"), 0);
        }
        const Run check = RunProgram(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/capture-installed.sh"), {bin, user, "root"});
        QVERIFY2(check.exitCode == exitCode, (check.out + check.err).constData());
    }

    // Run by a member, the installed helper says Ready for an adapter.
    void memberWorksThroughTheHelper()
    {
        PrepareTree(QStringLiteral("helper"));
        const Run grant = Grant(true);
        QVERIFY2(grant.exitCode == 0, grant.err.constData());
        NetnsVethPair pair(QStringLiteral("cri"));
        SwitchEmulatorProcess emulator;
        QString error;
        QVERIFY2(pair.Create(&error), qPrintable(error));
        QVERIFY2(emulator.Start(pair, &error), qPrintable(error));
        QVERIFY(emulator.Command(QStringLiteral("switches 2")));
        QVERIFY(emulator.Command(QStringLiteral("param 1 0x0106 * * text rights-probe")));
        emulator.MarkLog();
        const Run run = RunProgram(QStringLiteral("setpriv"), AsUser(kMember, kMember, true)
                                                                 << QStringLiteral(TESS_RIGHTS_DRIVER) << pair.HostInterface()
                                                                 << QString::fromLatin1(pair.HostMac().toHex())
                                                                 << m_installed);
        QVERIFY2(run.exitCode == 0, (run.out + run.err).constData());
        for (const char *step : {"open ok", "adapter watch ok", "search ok", "read ok", "ip ok", "firmware ok"})
            QVERIFY2(run.out.contains(step), run.out.constData());
        QVERIFY2(run.out.contains("CapEff:\t0000000000000000"), run.out.constData());
        QVERIFY(emulator.Count(QRegularExpression(QStringLiteral("pdu=8 .*id=0x1013"))) >= 1);
        pair.Remove();
    }

    // Through env: setpriv itself may still hold root's file access when it
    // starts the program it is given.
    void outsiderCannotRunTheHelper()
    {
        const Run run = RunProgram(QStringLiteral("setpriv"), AsUser(kOutsider, kOutsider, false)
                                                                  << "/usr/bin/env" << m_installed
                                                                  << "capture" << "lo");
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains("Permission denied"), run.err.constData());
    }

    // The window as a member, with a style plugin of the user's loaded
    // through its environment: neither has a capability.
    void windowAndItsPluginsHoldNone()
    {
        const QString home = m_dir.filePath(QStringLiteral("window-home"));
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
        window.start(QStringLiteral("setpriv"), AsUser(kMember, kMember, true) << QStringLiteral(TESS_WINDOW_PROGRAM));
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
        QCOMPARE(ProcStatusLine(windowStatus, "Uid:").split('\t').first(), QByteArray::number(kMember));
        QCOMPARE(ProcStatusLine(windowStatus, "CapEff:"), QByteArray("0000000000000000"));
        QCOMPARE(ProcStatusLine(windowStatus, "CapPrm:"), QByteArray("0000000000000000"));
    }

};

QTEST_GUILESS_MAIN(tst_CaptureRights)
#include "tst_CaptureRights.moc"
