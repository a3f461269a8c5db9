// The capture right as tools/grant-capture.sh installs it, as root, from a
// build tree a spare uid owns (a root login that takes that uid's files, as
// the demo's grant does), into an install folder of the test's own.
// Whatever the owner of the tree puts in the helper's place (a link to a
// root-owned program or to a root-only file, another program, a hard link,
// a file of a third uid or one others may write, a file with the helper's
// mark but no whole program, a helper swapped with a link or changed while
// the grant reads it), no file outside the install folder changes owner,
// mode or capability, and no file that uid can write carries one; from a
// root login without that the grant does not take from that tree at all.
// A grant killed at any of its steps leaves nothing capped that the next
// grant keeps, and the next grant removes what it left; no user's lock
// holds a grant up, nor does anything at the lock's name but root's own
// file, another grant running is waited on a bounded time (and taken turns
// with when it ends within it) and named, two first grants both install,
// and what others keep in the install folder stays. A helper a build may
// still be writing is waited on until it is two seconds old; one that
// changed meanwhile, another machine's program or a library is not
// installed, nor into a folder the group cannot enter. The record beside
// the copy says whose build it is and when it was installed. The real helper is installed
// root:GROUP 0750 with cap_net_raw only: a member without any privilege has
// the switch side working through it, one outside the group cannot run it,
// and the window and a plugin of the user's hold no capability. The check
// start.sh makes before it asks for the grant sees a copy of another build,
// one not granted or granted to another group, or one in a folder others
// may write, or one whose bytes are not those its record names, as not
// installed, and one of this build (whatever the build's bytes) as
// installed even for a login that may not read it yet. Through a real
// sudo rule for the grant script alone, the caller chooses nothing root
// changes, and root takes the caller's files only from the caller's own
// checkout; a root shell that sudo did not start for the script is a root
// login.
// Needs root.

#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"
#include "ProcStatus.h"
#include "TestSkip.h"

#include <QtTest>

#include "CaptureHelperBuild.h"

#include <elf.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Ids no account has here: setpriv needs none.
constexpr int kMember = 64123;
constexpr int kOutsider = 64124;
constexpr int kGroup = 64125;
constexpr int kThird = 64126;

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

// The mark only a helper of this build carries whole.
QByteArray HelperMark()
{
    return QByteArray(CaptureHelperBuild::MarkPrefix) + CaptureHelperBuild::Identity + '\0';
}

bool WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Stamps `path` as changed `seconds` and `milliseconds` from now (an hour
// ago: a file long built, which the grant need not wait on; ahead or just
// now: one it must wait on).
bool Stamp(const QString &path, int seconds, int milliseconds = 0)
{
    constexpr long long kSecond = 1000000000LL;
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    const long long at = times[0].tv_sec * kSecond + times[0].tv_nsec + seconds * kSecond + milliseconds * 1000000LL;
    times[0] = timespec{time_t(at / kSecond), long(at % kSecond)};
    times[1] = times[0];
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A program run with arguments as bytes (names that are not UTF-8).
Run RunBytes(QList<QByteArray> args)
{
    QTemporaryFile out, err;
    Run run;
    if (!out.open() || !err.open())
        return run;
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out.handle(), 1);
        dup2(err.handle(), 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.seek(0);
    err.seek(0);
    run.out = out.readAll();
    run.err = err.readAll();
    return run;
}

// The installer's own word on the install in `into`: current for `helper`
// and `group`, or not and why.
Run InstalledCheck(const QString &into, int group, const QString &helper)
{
    return RunProgram(QStringLiteral(TESS_INSTALL_PROGRAM),
                      {"--installed", "--group", QString::number(group), "--into", into, helper});
}

// The files below `folder` that carry a file capability.
QStringList Capped(const QString &folder)
{
    QStringList capped;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (HasCapability(path))
            capped << path;
    }
    return capped;
}

struct StepRun
{
    bool killed = false;
    int exitCode = -1;
    QByteArray said;
};

// How long one run of the installer may take here. Its own waits (another
// grant's lock, a helper settling) are a few seconds at most, so one that
// blocks or never ends fails its row on the check that names it, well
// before ctest's time-out.
constexpr int kInstallerBoundSeconds = 20;

// The installer built with step points, run as a child: it stops itself at
// each step `stopAt` names (InstallStepPoints.cpp), is killed at `killAt`,
// and its call at `failAt` fails with EIO. One still there when the row
// ends, failed or not, is killed.
class StepInstaller
{
public:
    enum Waited { Stopped, Ended, TimedOut };

    StepInstaller(const QStringList &arguments, const QByteArray &stopAt, const QByteArray &killAt = {},
                  const QByteArray &failAt = {})
    {
        if (!m_said.open())
            return;
        QList<QByteArray> args{QByteArray(TESS_INSTALL_STEPS_PROGRAM)};
        for (const QString &a : arguments)
            args << QFile::encodeName(a);
        std::vector<char *> argv;
        for (QByteArray &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(m_said.handle(), 1);
            dup2(m_said.handle(), 2);
            if (!stopAt.isEmpty())
                setenv("TESS_INSTALL_STOP_AT", stopAt.constData(), 1);
            if (!killAt.isEmpty())
                setenv("TESS_INSTALL_KILL_AT", killAt.constData(), 1);
            if (!failAt.isEmpty())
                setenv("TESS_INSTALL_FAIL_AT", failAt.constData(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~StepInstaller()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    StepInstaller(const StepInstaller &) = delete;
    StepInstaller &operator=(const StepInstaller &) = delete;

    // Until it stops at a step or ends, at most kInstallerBoundSeconds: one
    // still running then is killed, and its run says so.
    Waited Wait()
    {
        QDeadlineTimer deadline(kInstallerBoundSeconds * 1000);
        while (m_pid > 0) {
            int status = 0;
            const pid_t got = waitpid(m_pid, &status, WUNTRACED | WNOHANG);
            if (got == m_pid && WIFSTOPPED(status))
                return Stopped;
            if (got == m_pid || got < 0) {
                m_pid = -1;
                m_run.killed = got > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
                m_run.exitCode = got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return Ended;
            }
            if (deadline.hasExpired()) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_pid = -1;
                m_timedOut = true;
                return TimedOut;
            }
            QThread::msleep(5);
        }
        return m_timedOut ? TimedOut : Ended;
    }
    void Continue()
    {
        if (m_pid > 0)
            kill(m_pid, SIGCONT);
    }
    // What it said, and how it ended (exit code -1 while it has not).
    StepRun Run()
    {
        StepRun run = m_pid > 0 ? StepRun{} : m_run;
        m_said.seek(0);
        run.said = m_said.readAll();
        if (m_timedOut)
            run.said += QStringLiteral("\n(the installer had not ended after %1 s, so it was killed)")
                            .arg(kInstallerBoundSeconds).toLatin1();
        return run;
    }

private:
    QTemporaryFile m_said;
    pid_t m_pid = -1;
    bool m_timedOut = false;
    StepRun m_run;
};

// The installer built with step points, stopped at `stopAt` (and given to
// `whileStopped`, then let go on) or killed at `killAt`; its call at
// `failAt` fails with EIO.
StepRun RunInstallerSteps(const QStringList &arguments, const QByteArray &stopAt, const QByteArray &killAt,
                          const std::function<void()> &whileStopped = {}, const QByteArray &failAt = {})
{
    StepInstaller installer(arguments, stopAt, killAt, failAt);
    if (installer.Wait() == StepInstaller::Stopped) {
        if (whileStopped)
            whileStopped();
        installer.Continue();
        installer.Wait();
    }
    return installer.Run();
}

// The deepest folder of `path` that exists: what a private mount covers so
// that the install folder below it is the test's own.
QString DeepestExisting(QString path)
{
    while (!QFileInfo(path).isDir())
        path = QFileInfo(path).path();
    return path;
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

    // For the grant through sudo: a private view of a copy of /etc (the
    // accounts, groups and sudo rule the test makes live only there) and of
    // the install folder, in a mount namespace of this thread's own, so that
    // nothing of the machine changes even when the test fails or dies.
    struct SudoWorld
    {
        QString work;      // root's: everything below is the test's
        QString top;       // the root-owned checkout
        QString script;    // its grant script
        QString bin;       // its build/bin
        QString spacedScript, spacedBin; // a copy of it in a folder whose name holds a space
        QString callerBin; // the caller's own build/bin, whose installer leaves `ran`
        QString ran;
        QString elsewhere; // a folder of root's with a root-owned file in the helper's name
        QString ownBuildScript; // a root-owned checkout whose build/ is the caller's, its installer `ran`'s
        QString mineScript, mineBin; // a checkout wholly the caller's, with the real installer
        QString stickyBin; // root's, with an installer of mode 1777 that leaves `ran`
        QString installFolder;
        QString caller, other, admin, newGroup;
        int callerUid = -1, callerGid = -1, adminUid = -1, adminGid = -1;
        QString coveredInstall;
        bool etcMounted = false, installMounted = false;
        ~SudoWorld()
        {
            if (installMounted)
                umount2(QFile::encodeName(coveredInstall).constData(), MNT_DETACH);
            if (etcMounted)
                umount2("/etc", MNT_DETACH);
        }
    };
    std::unique_ptr<SudoWorld> m_sudo;

    QByteArray Etc(const char *name) const { return Contents(QStringLiteral("/etc/") + QLatin1String(name)); }

    void MakeSudoWorld()
    {
        auto world = std::make_unique<SudoWorld>();
        SudoWorld &w = *world;
        w.work = m_dir.filePath(QStringLiteral("sudo"));
        QVERIFY(QDir().mkpath(w.work));
        QCOMPARE(RunProgram(QStringLiteral("cp"), {"-a", "/etc", w.work + "/etc"}).exitCode, 0);
        QCOMPARE(unshare(CLONE_NEWNS), 0);
        QCOMPARE(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        QCOMPARE(mount(QFile::encodeName(w.work + "/etc").constData(), "/etc", nullptr, MS_BIND, nullptr), 0);
        w.etcMounted = true;
        w.installFolder = QString::fromLatin1(CaptureHelperBuild::InstallFolder);
        w.coveredInstall = DeepestExisting(w.installFolder);
        QVERIFY(QDir().mkpath(w.work + "/cover"));
        QCOMPARE(chmod(QFile::encodeName(w.work + "/cover").constData(), 0755), 0);
        QCOMPARE(mount(QFile::encodeName(w.work + "/cover").constData(), QFile::encodeName(w.coveredInstall).constData(),
                       nullptr, MS_BIND, nullptr),
                 0);
        w.installMounted = true;

        const QString tag = QString::number(getpid());
        w.caller = "tgc" + tag;
        w.other = "tgo" + tag;
        w.newGroup = "tgn" + tag;
        w.admin = "tga" + tag;
        for (const QString &name : {w.caller, w.other, w.admin}) {
            const Run made = RunProgram(QStandardPaths::findExecutable(QStringLiteral("useradd"), {"/usr/sbin", "/sbin"}),
                                        {"-M", "-s", "/bin/sh", name});
            QVERIFY2(made.exitCode == 0, made.err.constData());
        }
        w.callerUid = RunProgram(QStringLiteral("id"), {"-u", w.caller}).out.trimmed().toInt();
        w.callerGid = RunProgram(QStringLiteral("id"), {"-g", w.caller}).out.trimmed().toInt();
        w.adminUid = RunProgram(QStringLiteral("id"), {"-u", w.admin}).out.trimmed().toInt();
        w.adminGid = RunProgram(QStringLiteral("id"), {"-g", w.admin}).out.trimmed().toInt();
        QVERIFY(w.callerUid > 0 && w.callerGid > 0 && w.adminUid > 0 && w.adminGid > 0);
        const QString callerIds = QStringLiteral("%1:%2").arg(w.callerUid).arg(w.callerGid);
        w.ran = w.work + "/ran-as-root";
        const QByteArray marking = "#!/bin/sh\necho ran >> '" + QFile::encodeName(w.ran) + "'\n";
        // Copies keep their times: a helper just written may be one a build
        // is still writing.
        const auto copy = [](const QString &from, const QString &to) {
            return RunProgram(QStringLiteral("cp"), {"-p", from, to}).exitCode == 0;
        };

        // A root-owned checkout: its script, installer and helper; the
        // same reached through a linked folder, and a copy in a folder
        // whose name holds a space.
        w.top = w.work + "/tree";
        w.script = w.top + "/tools/grant-capture.sh";
        w.bin = w.top + "/build/bin";
        QVERIFY(QDir().mkpath(w.top + "/tools"));
        QVERIFY(QDir().mkpath(w.bin));
        QVERIFY(QFile::copy(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh"), w.script));
        QVERIFY(QFile::copy(QStringLiteral(TESS_INSTALL_PROGRAM), w.bin + "/tess-capture-install"));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), w.bin + "/tess-capture-helper"));
        for (const QString &file : {w.script, w.bin + "/tess-capture-install", w.bin + "/tess-capture-helper"})
            QCOMPARE(chmod(QFile::encodeName(file).constData(), 0755), 0);
        QVERIFY(QFile::link(w.top, w.work + "/linked"));
        w.spacedScript = w.work + "/a checkout/tools/grant-capture.sh";
        w.spacedBin = w.work + "/a checkout/build/bin";
        QVERIFY(QDir().mkpath(w.work + "/a checkout/tools"));
        QVERIFY(QDir().mkpath(w.spacedBin));
        QVERIFY(copy(w.script, w.spacedScript));
        QVERIFY(copy(w.bin + "/tess-capture-install", w.spacedBin + "/tess-capture-install"));
        QVERIFY(copy(QStringLiteral(TESS_HELPER_PROGRAM), w.spacedBin + "/tess-capture-helper"));

        // The caller's own build, whose installer marks that it ran as root.
        w.callerBin = w.work + "/callerhome/build/bin";
        QVERIFY(QDir().mkpath(w.callerBin));
        QVERIFY(WriteFile(w.callerBin + "/tess-capture-install", marking));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), w.callerBin + "/tess-capture-helper"));
        QCOMPARE(RunProgram(QStringLiteral("chown"), {"-R", QStringLiteral("%1:%2").arg(w.callerUid).arg(w.callerGid),
                                                        w.work + "/callerhome"})
                     .exitCode,
                 0);
        QCOMPARE(chmod(QFile::encodeName(w.callerBin + "/tess-capture-install").constData(), 0755), 0);

        w.elsewhere = w.work + "/elsewhere";
        QVERIFY(QDir().mkpath(w.elsewhere));
        QVERIFY(WriteFile(w.elsewhere + "/tess-capture-helper", "root's own\n"));

        // A root-owned checkout whose build/ its administrator lets the
        // caller rebuild: the caller's installer there leaves `ran`.
        w.ownBuildScript = w.work + "/lent/tools/grant-capture.sh";
        QVERIFY(QDir().mkpath(w.work + "/lent/tools"));
        QVERIFY(QDir().mkpath(w.work + "/lent/build/bin"));
        QVERIFY(copy(w.script, w.ownBuildScript));
        QVERIFY(WriteFile(w.work + "/lent/build/bin/tess-capture-install", marking));
        QCOMPARE(chmod(QFile::encodeName(w.work + "/lent/build/bin/tess-capture-install").constData(), 0755), 0);
        QVERIFY(copy(QStringLiteral(TESS_HELPER_PROGRAM), w.work + "/lent/build/bin/tess-capture-helper"));
        QCOMPARE(RunProgram(QStringLiteral("chown"), {"-R", callerIds, w.work + "/lent/build"}).exitCode, 0);

        // A checkout of the caller's own, built by the caller.
        w.mineScript = w.work + "/mine/tools/grant-capture.sh";
        w.mineBin = w.work + "/mine/build/bin";
        QVERIFY(QDir().mkpath(w.work + "/mine/tools"));
        QVERIFY(QDir().mkpath(w.mineBin));
        QVERIFY(copy(w.script, w.mineScript));
        QVERIFY(copy(w.bin + "/tess-capture-install", w.mineBin + "/tess-capture-install"));
        QVERIFY(copy(QStringLiteral(TESS_HELPER_PROGRAM), w.mineBin + "/tess-capture-helper"));
        QCOMPARE(RunProgram(QStringLiteral("chown"), {"-R", callerIds, w.work + "/mine"}).exitCode, 0);

        // Root's build folder whose installer is root's but 1777: anyone
        // may have rewritten it.
        w.stickyBin = w.work + "/sticky/bin";
        QVERIFY(QDir().mkpath(w.stickyBin));
        QVERIFY(WriteFile(w.stickyBin + "/tess-capture-install", marking));
        QCOMPARE(chmod(QFile::encodeName(w.stickyBin + "/tess-capture-install").constData(), 01777), 0);
        QVERIFY(copy(QStringLiteral(TESS_HELPER_PROGRAM), w.stickyBin + "/tess-capture-helper"));

        // The administrator's rules: the caller may run those scripts, the
        // root-owned one spelt every way an administrator may spell it, and
        // nothing else; the administrator may run anything.
        // A name env finds on sudo's PATH, a link to the root-owned script.
        const QString pathFolder = w.work + "/path";
        QVERIFY(QDir().mkpath(pathFolder));
        QVERIFY(QFile::link(w.script, pathFolder + "/tess-grant-capture"));
        const QString rule = "/etc/sudoers.d/tess-grant-" + tag;
        const QStringList scripts{w.script,
                                  w.ownBuildScript,
                                  w.mineScript,
                                  "/usr/bin/bash " + w.script,
                                  "/usr/bin/bash " + w.script + " *",
                                  "/usr/bin/env bash " + w.script + " *",
                                  "/usr/bin/env " + w.script + " *",
                                  "/usr/bin/env tess-grant-capture *",
                                  w.work + "/linked/tools/grant-capture.sh",
                                  QString(w.spacedScript).replace(' ', "\\ ")};
        QVERIFY(WriteFile(rule, ("Defaults:" + w.caller + " secure_path=\"" + pathFolder + ":/usr/bin:/bin\"\n"
                                 + w.caller + " ALL=(root) NOPASSWD: " + scripts.join(", ") + "\n" + w.admin
                                 + " ALL=(ALL:ALL) NOPASSWD: ALL\n")
                                    .toLocal8Bit()));
        QCOMPARE(chmod(QFile::encodeName(rule).constData(), 0440), 0);
        m_sudo = std::move(world);
    }

    // `command` (the script, or an interpreter and the script) with
    // `arguments` as the row says, from the root-owned checkout's top
    // folder: "caller" through the caller's sudo rule; "sudo -i", "sudo -s"
    // and "sudo su" (su root -c) for a command in the administrator's root
    // shell, or run from inside that shell ("... shell"); "root's sudo" from
    // a root shell; "root login" with no SUDO_*, with "SUDO_* left" from
    // some other sudo, or with a "long SUDO_COMMAND" of 1000 words left.
    // Given up after `bound` seconds: `finished` says whether it ended.
    struct Granted : Run
    {
        bool finished = false;
    };
    Granted GrantAs(const QString &how, const QStringList &command, const QStringList &arguments, int bound)
    {
        const SudoWorld &w = *m_sudo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"SUDO_UID", "SUDO_USER", "SUDO_GID", "SUDO_COMMAND"})
            env.remove(QLatin1String(name));
        const auto as = [](int uid, int gid) {
            return QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                               "--init-groups", "--", "sudo", "-n"};
        };
        QStringList line;   // the command line a root shell is given (no path here holds a quote)
        for (const QString &word : command + arguments)
            line << "'" + word + "'";
        QString program = QStringLiteral("setpriv");
        QStringList args;
        QByteArray input;
        if (how == "caller") {
            args = as(w.callerUid, w.callerGid) << command << arguments;
        } else if (how.endsWith(" shell")) {
            args = as(w.adminUid, w.adminGid) << how.section(' ', 1, 1);
            input = line.join(' ').toLocal8Bit() + "\n";
        } else if (how == "sudo su") {   // unquoted: a word of su's command names the script
            args = as(w.adminUid, w.adminGid) << "su" << "root" << "-c" << (command + arguments).join(' ');
        } else if (how.startsWith("sudo -")) {
            args = as(w.adminUid, w.adminGid) << how.section(' ', 1, 1) << command << arguments;
        } else if (how == "root's sudo") {
            program = QStringLiteral("sudo");
            args = QStringList{"-n"} << command << arguments;
        } else {
            program = command.first();
            args = command.mid(1) + arguments;
            if (how != "root login") {
                env.insert(QStringLiteral("SUDO_UID"), QString::number(w.callerUid));
                env.insert(QStringLiteral("SUDO_GID"), QString::number(w.callerGid));
                env.insert(QStringLiteral("SUDO_USER"), w.caller);
                QStringList left{"/usr/bin/ls"};
                for (int i = 0; how == "long SUDO_COMMAND" && i < 1000; ++i)
                    left << w.bin + "/f" + QString::number(i);
                env.insert(QStringLiteral("SUDO_COMMAND"), how == "SUDO_* left" ? QStringLiteral("/bin/bash") : left.join(' '));
            }
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(w.top);
        p.start(program, args);
        Granted run;
        if (!p.waitForStarted(10000))
            return run;
        p.write(input);
        p.closeWriteChannel();
        run.finished = p.waitForFinished(bound * 1000);
        if (!run.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.out = p.readAllStandardOutput();
        run.err = p.readAllStandardError();
        return run;
    }

    // The grant from a root login; `trusted`: one that takes the tree's
    // owner's files too, as the demo's grant for its caller does.
    Run Grant(bool trusted)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"SUDO_UID", "SUDO_USER", "SUDO_GID"})
            env.remove(QLatin1String(name));
        QStringList args{"--bin", m_tree, "--group", QString::number(kGroup), "--into", m_into};
        if (trusted)
            args << "--trust" << QString::number(kMember);
        return RunProgram(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh"), args, env);
    }

    QStringList InstallArguments() const
    {
        return {"--trust", QString::number(kMember), "--group", QString::number(kGroup), "--into", m_into, Helper()};
    }

    // A copy of the member's, built long ago (the grant waits on one just written).
    bool CopyAsMember(const QString &from, const QString &to)
    {
        QFile::remove(to);
        return QFile::copy(from, to) && chown(QFile::encodeName(to).constData(), kMember, kMember) == 0
               && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)
               && Stamp(to, -3600);
    }

    // The helper with its ELF header or program headers changed as `place`
    // says, or nothing for a place that is not one of these.
    static QByteArray PatchedHelper(const QString &place)
    {
        QByteArray elf = Contents(QStringLiteral(TESS_HELPER_PROGRAM));
        Elf64_Ehdr header;
        memcpy(&header, elf.constData(), sizeof header);
        if (place == "another machine's helper") {
            header.e_machine = EM_AARCH64;
        } else if (place == "the helper with no entry point") {
            header.e_entry = 0;
        } else if (place == "program headers past the end") {
            header.e_phoff = uint64_t(1) << 40;
        } else if (place == "the helper without an interpreter") {
            for (int i = 0; i < header.e_phnum; ++i) {
                Elf64_Phdr segment;
                char *at = elf.data() + header.e_phoff + size_t(i) * sizeof segment;
                memcpy(&segment, at, sizeof segment);
                if (segment.p_type == PT_INTERP)
                    segment.p_type = PT_NULL;
                memcpy(at, &segment, sizeof segment);
            }
        } else if (place == "a shared library with the mark") {
            return Contents(QStringLiteral(TESS_PROBE_PLUGIN)) + HelperMark();
        } else {
            return QByteArray();
        }
        memcpy(elf.data(), &header, sizeof header);
        return elf;
    }

    // The folder holds a whole install, and nothing of a grant besides.
    void CheckWholeInstall()
    {
        QCOMPARE(QDir(m_into).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({".tess-capture-install.lock", "tess-capture-helper", "tess-capture-helper.installed"}));
        QCOMPARE(Capped(m_dir.path()), QStringList{m_installed});
        const Run check = InstalledCheck(m_into, kGroup, Helper());
        QVERIFY2(check.exitCode == 0, check.err.constData());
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
        } else if (place == "only the mark") {
            QVERIFY(WriteFile(Helper(), HelperMark()));
            QCOMPARE(chown(helper.constData(), kMember, kMember), 0);
        } else if (place == "the helper cut short") {
            QVERIFY(WriteFile(Helper(), Contents(QStringLiteral(TESS_HELPER_PROGRAM)).left(200000) + HelperMark()));
            QCOMPARE(chown(helper.constData(), kMember, kMember), 0);
        } else if (!PatchedHelper(place).isEmpty()) {
            QVERIFY(WriteFile(Helper(), PatchedHelper(place)));
            QCOMPARE(chown(helper.constData(), kMember, kMember), 0);
        } else {
            QVERIFY(CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), Helper()));
            if (place == "helper swapped with a link") {
                QVERIFY(QFile::link(program, m_tree + "/decoy"));
                lchown(QFile::encodeName(m_tree + "/decoy").constData(), kMember, kMember);
            } else if (place == "a third uid's helper") {
                QCOMPARE(chown(helper.constData(), kThird, kThird), 0);
            } else if (place == "a helper others may write") {
                QCOMPARE(chmod(helper.constData(), 0757), 0);
            }
        }
        if (place.contains("link"))   // the link itself the owner's, as a link the owner made
            lchown(helper.constData(), kMember, kMember);
    }

    // What no grant may do, whatever was in the helper's place: the only
    // file with a capability is the installed copy, and that is a current
    // install of the built helper.
    void CheckNothingElseChanged(const QMap<QString, QString> &before)
    {
        QCOMPARE(Rights(m_dir.path(), m_into), before);
        const QStringList capped = Capped(m_dir.path());
        for (const QString &path : capped)
            QCOMPARE(path, m_installed);
        if (!capped.isEmpty()) {
            const Run check = InstalledCheck(m_into, kGroup, QStringLiteral(TESS_HELPER_PROGRAM));
            QVERIFY2(check.exitCode == 0, check.err.constData());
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
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("said");
        QTest::newRow("link to a root program") << "link to a root program" << true << false << "a link";
        QTest::newRow("link to a root-only file") << "link to a root-only file" << true << false << "a link";
        QTest::newRow("another program") << "another program" << true << false << "not the capture helper";
        QTest::newRow("hard link of the helper") << "hard link of the helper" << true << false << "hard links";
        QTest::newRow("hard link to a root program") << "hard link to a root program" << true << false << "hard links";
        QTest::newRow("a third uid's helper") << "a third uid's helper" << true << false << "belongs to uid 64126";
        QTest::newRow("a helper others may write") << "a helper others may write" << true << false
                                                   << "may be written by others";
        QTest::newRow("only the mark") << "only the mark" << true << false << "no ELF header";
        QTest::newRow("the helper cut short") << "the helper cut short" << true << false
                                              << "not a whole ELF executable";
        QTest::newRow("another machine's helper") << "another machine's helper" << true << false
                                                  << "not an ELF executable of this machine";
        QTest::newRow("a shared library with the mark") << "a shared library with the mark" << true << false
                                                        << "a shared library";
        QTest::newRow("the helper without an interpreter") << "the helper without an interpreter" << true << false
                                                           << "a shared library";
        QTest::newRow("the helper with no entry point") << "the helper with no entry point" << true << false
                                                        << "a shared library";
        QTest::newRow("program headers past the end") << "program headers past the end" << true << false
                                                      << "its program headers are missing or cut short";
        QTest::newRow("root login, the user's tree") << "helper" << false << false << "root-owned checkout";
        QTest::newRow("the helper") << "helper" << true << true << "installed";
    }
    void grantTakesOnlyTheHelper()
    {
        QFETCH(QString, place);
        QFETCH(bool, trusted);
        QFETCH(bool, installs);
        QFETCH(QString, said);
        PrepareTree(place);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = Rights(m_dir.path(), m_into);
        const Run grant = Grant(trusted);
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
    // run: each grant installs the helper or refuses (a swap in the middle
    // of the read is a change), never anything else.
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
            if (grant.exitCode != 0 && !grant.err.contains("a link") && !grant.err.contains("not found")
                && !grant.err.contains("changed while it was read"))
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

    // The helper changes while the installer reads it, as a build still
    // writing or relinking it does: the installer is stopped after its
    // first block, the file changed, and the installer let go on.
    void grantRefusesAHelperChangedWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a writer appending") << "append";
        QTest::newRow("a new build renamed over it") << "rename";
        QTest::newRow("truncated") << "truncate";
    }
    void grantRefusesAHelperChangedWhileRead()
    {
        QFETCH(QString, change);
        PrepareTree(QStringLiteral("helper"));
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> before = Rights(m_dir.path(), m_into);
        const QByteArray helper = QFile::encodeName(Helper());
        const StepRun run = RunInstallerSteps(InstallArguments(), "reading", {}, [&] {
            if (change == "append") {
                QFile f(Helper());
                if (f.open(QIODevice::Append))
                    f.write(QByteArray(4096, 'x'));
            } else if (change == "rename") {
                CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), m_tree + "/new");
                rename(QFile::encodeName(m_tree + "/new").constData(), helper.constData());
            } else {
                truncate(helper.constData(), 100000);
            }
        });
        QVERIFY2(run.exitCode == 1, run.said.constData());
        QVERIFY2(run.said.contains("changed while it was read: is a build running? build, then grant again"),
                 run.said.constData());
        QVERIFY(!QFileInfo::exists(m_installed));
        QCOMPARE(Capped(m_dir.path()), QStringList());
        if (change == "append")   // the rest changed what the test itself did
            QCOMPARE(Rights(m_dir.path(), m_into), before);
    }

    // The installer killed at each of its steps (the copy's and then the
    // record's), then a grant again: the folder holds the installed copy
    // and its record, and no other file there carries a capability.
    void grantKilledAtAnyStepLeavesNothingCapped_data()
    {
        QTest::addColumn<QByteArray>("step");
        for (const char *step : {"opened", "written", "owned", "moded", "granted", "synced", "named", "renamed"}) {
            QTest::newRow(step) << QByteArray(step);
            const QByteArray second = QByteArray(step) + "@2";
            QTest::newRow(second.constData()) << second;
        }
        QTest::newRow("recorded") << QByteArray("recorded");
    }
    void grantKilledAtAnyStepLeavesNothingCapped()
    {
        QFETCH(QByteArray, step);
        PrepareTree(QStringLiteral("helper"));
        if (QTest::currentTestFailed())
            return;
        const StepRun killed = RunInstallerSteps(InstallArguments(), {}, step);
        QVERIFY2(killed.killed, killed.said.constData());
        const Run grant = Grant(true);
        QVERIFY2(grant.exitCode == 0, grant.err.constData());
        CheckWholeInstall();
    }

    // A user outside the group locks the install folder, which anyone may
    // open: the grant takes no lock of a file others may open, so it
    // installs as ever.
    void grantIsNotHeldByAnotherUsersLock_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("shared") << "-s";
        QTest::newRow("exclusive") << "-x";
    }
    void grantIsNotHeldByAnotherUsersLock()
    {
        QFETCH(QString, mode);
        PrepareTree(QStringLiteral("helper"));
        QVERIFY(QDir().mkpath(m_into));
        // flock runs cat once it holds the lock: the line cat echoes says so.
        QProcess holder;
        holder.start(QStringLiteral("setpriv"), AsUser(kOutsider, kOutsider, false) << "flock" << mode << m_into << "cat");
        QVERIFY(holder.waitForStarted(10000));
        holder.write("held\n");
        QVERIFY2(holder.waitForReadyRead(30000), holder.readAllStandardError().constData());
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("held\n"));
        const StepRun grant = RunInstallerSteps(InstallArguments(), {}, {});
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));
        QVERIFY2(grant.exitCode == 0, grant.said.constData());
        CheckWholeInstall();
    }

    // A grant stopped while it holds the grants' lock: a second one waits
    // its bounded time and says why it fails, leaving the first's work
    // alone; the first then ends whole, and a grant after both installs.
    void grantWhileAnotherRunsSaysSo()
    {
        PrepareTree(QStringLiteral("helper"));
        StepRun second;
        const StepRun first = RunInstallerSteps(InstallArguments(), "locked", {}, [&] {
            second = RunInstallerSteps(InstallArguments(), {}, {});
        });
        QVERIFY2(second.exitCode == 1, second.said.constData());
        QVERIFY2(second.said.contains("another grant is running"), second.said.constData());
        QVERIFY2(first.exitCode == 0, first.said.constData());
        CheckWholeInstall();
        const Run grant = Grant(true);
        QVERIFY2(grant.exitCode == 0, grant.err.constData());
        CheckWholeInstall();
    }

    // A grant finds the grants' lock held (and is stopped there); the one
    // holding it ends, and the waiting grant then takes the lock and installs.
    void grantWaitsForTheGrantBeforeIt()
    {
        PrepareTree(QStringLiteral("helper"));
        StepInstaller first(InstallArguments(), "locked");
        QVERIFY2(first.Wait() == StepInstaller::Stopped, first.Run().said.constData());
        StepInstaller second(InstallArguments(), "lock busy");
        QVERIFY2(second.Wait() == StepInstaller::Stopped,
                 ("the second grant did not find the lock held: " + second.Run().said).constData());
        first.Continue();
        QVERIFY2(first.Wait() == StepInstaller::Ended && first.Run().exitCode == 0, first.Run().said.constData());
        second.Continue();
        QVERIFY2(second.Wait() == StepInstaller::Ended, second.Run().said.constData());
        QVERIFY2(second.Run().exitCode == 0, second.Run().said.constData());
        CheckWholeInstall();
    }

    // Whatever is at the lock's name but a file only root may open is
    // refused with a message, and neither it nor what a link there points
    // at is opened, made or changed.
    void grantRefusesAnOddLockFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        const QString notRoots = QStringLiteral(
            ".tess-capture-install.lock is not a file only root may open: remove it, then grant again");
        const QString aLink = QStringLiteral(
            ".tess-capture-install.lock is a link, not a file only root may open: remove it, then grant again");
        QTest::newRow("a link to a root-only file") << "link" << aLink;
        QTest::newRow("a link to nothing") << "dangling link" << aLink;
        QTest::newRow("another owner's file") << "another owner's" << notRoots;
        QTest::newRow("root's file others may read") << "0644" << notRoots;
    }
    void grantRefusesAnOddLockFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        PrepareTree(QStringLiteral("helper"));
        QVERIFY(QDir().mkpath(m_into));
        const QString lock = m_into + "/.tess-capture-install.lock";
        const QString nothing = m_dir.filePath(QStringLiteral("made-by-the-lock"));
        QFile::remove(nothing);   // rows stay apart even when one fails
        if (kind == "link") {
            QVERIFY(QFile::link(m_system + "/secret", lock));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(nothing, lock));
        } else {
            QVERIFY(WriteFile(lock, QByteArray()));
            QCOMPARE(chmod(QFile::encodeName(lock).constData(), kind == "0644" ? 0644 : 0600), 0);
            if (kind == "another owner's")
                QCOMPARE(chown(QFile::encodeName(lock).constData(), kThird, kThird), 0);
        }
        const QMap<QString, QString> before = Rights(m_dir.path(), QString());
        const StepRun grant = RunInstallerSteps(InstallArguments(), {}, {});
        QVERIFY2(grant.exitCode == 1, grant.said.constData());
        QVERIFY2(grant.said.contains(said.toLatin1()), grant.said.constData());
        QCOMPARE(Rights(m_dir.path(), QString()), before);
        QVERIFY(!QFileInfo::exists(nothing));
        QCOMPARE(Contents(m_system + "/secret"), QByteArray("root only\n"));
        QCOMPARE(Capped(m_dir.path()), QStringList());
    }

    // Two first grants at once: one stopped before it makes the missing
    // install folder, which the other then makes and installs into.
    void twoFirstGrantsAtOnceBothInstall()
    {
        PrepareTree(QStringLiteral("helper"));
        const QString first = m_dir.filePath(QStringLiteral("first"));
        QDir(first).removeRecursively();
        const QString into = first + "/tessaline";
        const QStringList arguments{"--trust", QString::number(kMember), "--group", QString::number(kGroup),
                                    "--into", into, Helper()};
        StepRun other;
        const StepRun stopped = RunInstallerSteps(arguments, "making a folder", {}, [&] {
            other = RunInstallerSteps(arguments, {}, {});
        });
        QVERIFY2(other.exitCode == 0, other.said.constData());
        QVERIFY2(stopped.exitCode == 0, stopped.said.constData());
        const Run check = InstalledCheck(into, kGroup, Helper());
        QDir(first).removeRecursively();
        QVERIFY2(check.exitCode == 0, check.err.constData());
    }

    // The grant removes the files a grant cut short left, and only those:
    // what others put in the install folder under names like them stays
    // (root's dated backup too, and a grant's leftover of an earlier build,
    // which has the same form), and the grant still installs.
    void grantRemovesOnlyItsOwnLeftovers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stays");
        QTest::newRow("an administrator's backup") << "file" << ".tess-capture-helper.bak" << true;
        QTest::newRow("root's dated backup") << "file" << ".tess-capture-helper.20261218" << true;
        QTest::newRow("a folder of a temp name") << "folder" << ".tess-capture-helper.tess-install-1" << true;
        QTest::newRow("a link of a temp name") << "link" << ".tess-capture-helper.installed.tess-install-2" << true;
        QTest::newRow("a grant's leftover") << "file" << ".tess-capture-helper.tess-install-4321" << false;
    }
    void grantRemovesOnlyItsOwnLeftovers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, stays);
        PrepareTree(QStringLiteral("helper"));
        QVERIFY(QDir().mkpath(m_into));
        const QString path = m_into + "/" + name;
        if (kind == "file")
            QVERIFY(WriteFile(path, "kept\n"));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(QFile::link(m_system + "/program", path));
        const Run grant = Grant(true);
        QVERIFY2(grant.exitCode == 0, (grant.out + grant.err).constData());
        struct stat info;
        QCOMPARE(lstat(QFile::encodeName(path).constData(), &info) == 0, stays);
        if (kind == "file" && stays)
            QCOMPARE(Contents(path), QByteArray("kept\n"));
        const Run check = InstalledCheck(m_into, kGroup, Helper());
        QVERIFY2(check.exitCode == 0, check.err.constData());
    }

    // A helper a build may still be writing: renamed over once the
    // installer opened it, or written in place (as the linker writes the
    // build-id, keeping the size) while the installer waits for a helper
    // changed just now (stamped ahead here, so that it surely waits) to
    // settle. One left alone through the wait installs.
    void grantRefusesAHelperStillBeingWritten_data()
    {
        QTest::addColumn<QByteArray>("stopAt");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<QString>("said");
        // @2: the installer's check of itself is the first file it opens.
        QTest::newRow("renamed over once opened") << QByteArray("file open@2") << "rename" << false
                                                  << "was replaced or removed while it was opened: is a build running?";
        QTest::newRow("written in place while it settles") << QByteArray("settling") << "write" << false
                                                           << "was still being written: is a build running?";
        QTest::newRow("unchanged while it settles") << QByteArray("settling") << QString() << true << "installed";
    }
    void grantRefusesAHelperStillBeingWritten()
    {
        QFETCH(QByteArray, stopAt);
        QFETCH(QString, change);
        QFETCH(bool, installs);
        QFETCH(QString, said);
        PrepareTree(QStringLiteral("helper"));
        if (stopAt == "settling")
            QVERIFY(Stamp(Helper(), 3600));
        bool stopped = false;
        const StepRun run = RunInstallerSteps(InstallArguments(), stopAt, {}, [&] {
            stopped = true;
            if (change == "rename") {
                CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), m_tree + "/new");
                rename(QFile::encodeName(m_tree + "/new").constData(), QFile::encodeName(Helper()).constData());
            } else if (change == "write") {
                QFile f(Helper());
                if (f.open(QIODevice::ReadWrite) && f.seek(1000)) {
                    const QByteArray same = f.peek(1);
                    f.write(same);
                }
            }
        });
        QVERIFY2(stopped, ("the installer did not reach " + stopAt + ": " + run.said).constData());
        QVERIFY2((run.exitCode == 0) == installs, run.said.constData());
        QVERIFY2(run.said.contains(said.toLatin1()), run.said.constData());
        QCOMPARE(QFileInfo::exists(m_installed), installs);
        QCOMPARE(Capped(m_dir.path()), installs ? QStringList{m_installed} : QStringList());
    }

    // A helper changed half a second before the installer reads it (stamped
    // so once the installer has opened it): the installer goes on only once
    // it is two seconds old, and then installs it.
    void grantWaitsForAHelperJustChanged()
    {
        PrepareTree(QStringLiteral("helper"));
        StepInstaller run(InstallArguments(), "file open@2,settling");
        QVERIFY2(run.Wait() == StepInstaller::Stopped, run.Run().said.constData());
        QVERIFY(Stamp(Helper(), 0, -500));
        struct stat changed;
        QCOMPARE(stat(QFile::encodeName(Helper()).constData(), &changed), 0);
        run.Continue();
        QVERIFY2(run.Wait() == StepInstaller::Stopped,
                 ("the installer did not wait for a helper changed just now: " + run.Run().said).constData());
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const bool settled = now.tv_sec - changed.st_mtim.tv_sec > 2
                             || (now.tv_sec - changed.st_mtim.tv_sec == 2 && now.tv_nsec >= changed.st_mtim.tv_nsec);
        QVERIFY2(settled, "the installer went on before the helper was two seconds old");
        run.Continue();
        QVERIFY2(run.Wait() == StepInstaller::Ended && run.Run().exitCode == 0, run.Run().said.constData());
        QCOMPARE(Capped(m_dir.path()), QStringList{m_installed});
    }

    // The folder's sync fails (EIO injected): the grant fails and says so.
    void grantSaysWhenTheFolderSyncFails()
    {
        PrepareTree(QStringLiteral("helper"));
        const StepRun run = RunInstallerSteps(InstallArguments(), {}, {}, {}, "folder fsync");
        QVERIFY2(run.exitCode == 1, run.said.constData());
        QVERIFY2(run.said.contains("fsync the folder: Input/output error"), run.said.constData());
        QVERIFY2(!run.said.contains("installed"), run.said.constData());
    }

    // An install folder, or a folder above it, that the group's members
    // cannot enter: the window they run could not start the helper, so the
    // grant refuses it and says why.
    void grantNeedsAFolderItsGroupCanEnter_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("parentMode");
        QTest::addColumn<bool>("installs");
        QTest::newRow("folder 0700") << 0700 << 0 << 0755 << false;
        QTest::newRow("folder 0750 of another group") << 0750 << kThird << 0755 << false;
        QTest::newRow("folder 0750 of the capture group") << 0750 << kGroup << 0755 << true;
        QTest::newRow("folder 0705 of the capture group") << 0705 << kGroup << 0755 << false;
        QTest::newRow("parent 0700") << 0755 << 0 << 0700 << false;
    }
    void grantNeedsAFolderItsGroupCanEnter()
    {
        QFETCH(int, mode);
        QFETCH(int, group);
        QFETCH(int, parentMode);
        QFETCH(bool, installs);
        PrepareTree(QStringLiteral("helper"));
        const QByteArray parent = QFile::encodeName(m_dir.filePath(QStringLiteral("libexec")));
        QVERIFY(QDir().mkpath(m_into));
        QCOMPARE(chown(QFile::encodeName(m_into).constData(), 0, gid_t(group)), 0);
        QCOMPARE(chmod(QFile::encodeName(m_into).constData(), mode_t(mode)), 0);
        QCOMPARE(chmod(parent.constData(), mode_t(parentMode)), 0);
        const Run grant = Grant(true);
        QCOMPARE(chmod(parent.constData(), 0755), 0);
        QVERIFY2((grant.exitCode == 0) == installs, (grant.out + grant.err).constData());
        QVERIFY2((grant.out + grant.err).contains(installs ? "installed" : "may not be entered by group 64125"),
                 (grant.out + grant.err).constData());
        QCOMPARE(Capped(m_dir.path()), installs ? QStringList{m_installed} : QStringList());
    }

    // From a root login, a root-owned build folder whose installer is a
    // link to a user's program: that program is not run.
    void rootLoginRunsNoLinkedInstaller()
    {
        PrepareTree(QStringLiteral("helper"));
        const QString bin = m_dir.filePath(QStringLiteral("rootbuild/bin"));
        const QString ran = m_dir.filePath(QStringLiteral("rootbuild/ran"));
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), bin + "/tess-capture-helper"));
        QVERIFY(WriteFile(m_tree + "/installer", "#!/bin/sh\ntouch '" + QFile::encodeName(ran) + "'\n"));
        QCOMPARE(chown(QFile::encodeName(m_tree + "/installer").constData(), kMember, kMember), 0);
        QCOMPARE(chmod(QFile::encodeName(m_tree + "/installer").constData(), 0755), 0);
        QVERIFY(QFile::link(m_tree + "/installer", bin + "/tess-capture-install"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("SUDO_UID"));
        const Run grant = RunProgram(QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh"),
                                     {"--bin", bin, "--group", QString::number(kGroup), "--into", m_into}, env);
        QDir(m_dir.filePath(QStringLiteral("rootbuild"))).removeRecursively();
        QVERIFY2(grant.exitCode == 1 && grant.err.contains("a link"), grant.err.constData());
        QVERIFY2(!QFileInfo::exists(ran), "the linked installer ran as root");
    }

    // The grant's messages show what could drive a terminal in a path
    // escaped, from the script and from the installer: C0 controls, C1
    // controls as UTF-8, a lone byte of the C1 range, which is no UTF-8, and
    // the backslash that would make a name read as escaped; other UTF-8
    // stays as it is.
    void messagesEscapeControlBytes_data()
    {
        QTest::addColumn<bool>("fromInstaller");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("shown");
        for (const bool installer : {false, true}) {
            const char *who = installer ? "the installer: " : "the script: ";
            // ESC and BEL, and U+009B, which some terminals take as CSI.
            QTest::newRow(QByteArray(who).append("controls").constData())
                << installer << QByteArray("odd\x1b]0;title\x07\x1b[2J\xc2\x9b" "31m")
                << QByteArray("odd\\x1b]0;title\\x07\\x1b[2J\\xc2\\x9b31m");
            QTest::newRow(QByteArray(who).append("a lone 0x9b").constData())
                << installer << QByteArray("odd\x9b" "31m") << QByteArray("odd\\x9b31m");
            QTest::newRow(QByteArray(who).append("U+009F").constData())
                << installer << QByteArray("odd\xc2\x9f" "end") << QByteArray("odd\\xc2\\x9fend");
            // A backslash: unescaped, a name spelt \x1b would read as an escaped byte.
            QTest::newRow(QByteArray(who).append("a backslash").constData())
                << installer << QByteArray("odd\\x1b") << QByteArray("odd\\x5cx1b");
            QTest::newRow(QByteArray(who).append("Japanese").constData())
                << installer << QByteArray("\xe6\x97\xa5\xe6\x9c\xac") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac");
        }
    }
    void messagesEscapeControlBytes()
    {
        QFETCH(bool, fromInstaller);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, shown);
        const QByteArray odd = QFile::encodeName(m_dir.path()) + "/" + name;
        const Run run = fromInstaller
                            ? RunBytes({TESS_INSTALL_PROGRAM, "--trust", "0", "--group", "0", "--into",
                                        QFile::encodeName(m_into), odd + "/tess-capture-helper"})
                            : RunBytes({TESS_SOURCE_DIR_TEXT "/tools/grant-capture.sh", "--bin", odd});
        QVERIFY(run.exitCode != 0);
        if (shown != name)
            QVERIFY2(!run.err.contains(name), run.err.toHex().constData());
        QVERIFY2(run.err.contains("/" + shown), run.err.constData());
    }

    // The installer's usage is its own text, its line break a line break.
    void usageIsShownAsItIs()
    {
        const Run run = RunProgram(QStringLiteral(TESS_INSTALL_PROGRAM), {"--into"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("HELPER\n       tess-capture-install --installed"), run.err.constData());
        QVERIFY2(!run.err.contains("\\x"), run.err.constData());
    }

    // What start.sh and the demo look at before they ask for the grant: the
    // installer finds the installed copy of this build, granted, in a folder
    // of root's alone, and the user is in its group; told from the record
    // beside the copy even to a login that may not read the copy.
    void installedCheckSeesTheBuild_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("installed, of this build") << QString() << "root" << "root" << 0;
        QTest::newRow("another clone's bytes, this build") << "other bytes" << "root" << "root" << 0;
        QTest::newRow("a copy of another build") << "another build" << "root" << "root" << 1;
        QTest::newRow("a record whose digest was changed") << "digest" << "root" << "root" << 1;
        QTest::newRow("a record of an older installer") << "no owner and time" << "root" << "root" << 1;
        QTest::newRow("a record of another owner and time") << "owner and time" << "root" << "root" << 0;
        QTest::newRow("granted to another group") << "another group" << "root" << "root" << 1;
        QTest::newRow("folder its group cannot enter") << "folder 0700" << "root" << "root" << 1;
        QTest::newRow("not granted") << "no capability" << "root" << "root" << 1;
        QTest::newRow("user not in the group") << QString() << "nobody" << "root" << 1;
        QTest::newRow("a login made before the grant") << "login before the grant" << "nobody" << "nogroup" << 0;
        QTest::newRow("folder anyone may write") << "folder 0777" << "root" << "root" << 1;
        QTest::newRow("parent anyone may write") << "parent 0777" << "root" << "root" << 1;
        QTest::newRow("sticky folder anyone may write") << "folder 01777" << "root" << "root" << 1;
    }
    void installedCheckSeesTheBuild()
    {
        QFETCH(QString, change);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(int, exitCode);
        // A build folder whose installer checks the test's install folder.
        const QString bin = m_dir.filePath(QStringLiteral("checked/bin"));
        const QString into = m_dir.filePath(QStringLiteral("checked/libexec"));
        QDir(m_dir.filePath(QStringLiteral("checked"))).removeRecursively();
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), bin + "/tess-capture-helper"));
        QVERIFY(Stamp(bin + "/tess-capture-helper", -3600));
        QVERIFY(WriteFile(bin + "/tess-capture-install",
                          "#!/bin/sh\nexec '" TESS_INSTALL_PROGRAM "' \"$@\" --into '" + QFile::encodeName(into) + "'\n"));
        QCOMPARE(chmod(QFile::encodeName(bin + "/tess-capture-install").constData(), 0755), 0);
        const int gid = group == "root" && change != "another group" ? 0 : 65534;
        const Run install = RunProgram(QStringLiteral(TESS_INSTALL_PROGRAM),
                                       {"--trust", "0", "--group", QString::number(gid), "--into", into,
                                        bin + "/tess-capture-helper"});
        QVERIFY2(install.exitCode == 0, install.err.constData());
        if (change == "other bytes") {   // the same sources built by another clone: trailing bytes differ
            QFile helper(bin + "/tess-capture-helper");
            QVERIFY(helper.open(QIODevice::Append));
            helper.write("x");
        } else if (change == "another build") {   // its record, as another build's installer wrote it
            const QString record = into + "/tess-capture-helper.installed";
            QByteArray text = Contents(record);
            QVERIFY(text.contains(CaptureHelperBuild::Identity));
            text.replace(CaptureHelperBuild::Identity, QByteArray(int(sizeof CaptureHelperBuild::Identity) - 1, '0'));
            QVERIFY(WriteFile(record, text));
        } else if (change == "digest" || change.contains("owner and time")) {
            const QString record = into + "/tess-capture-helper.installed";
            QList<QByteArray> lines = Contents(record).split('\n');
            QVERIFY2(lines.value(0).size() == 7 + 64 && lines.value(2).startsWith("owner ")
                         && lines.value(3).startsWith("installed "),
                     Contents(record).constData());
            if (change == "digest") {
                lines[0] = "sha256 " + QCryptographicHash::hash("another file", QCryptographicHash::Sha256).toHex();
            } else if (change == "owner and time") {
                lines[2] = "owner 4294967294";
                lines[3] = "installed 0";
            } else {
                lines.removeAt(3);
                lines.removeAt(2);
            }
            QVERIFY(WriteFile(record, lines.join('\n')));
        } else if (change == "folder 0700") {
            QCOMPARE(chmod(QFile::encodeName(into).constData(), 0700), 0);
        } else if (change == "no capability") {
            QCOMPARE(removexattr(QFile::encodeName(into + "/tess-capture-helper").constData(), "security.capability"), 0);
        } else if (change == "folder 0777") {
            QCOMPARE(chmod(QFile::encodeName(into).constData(), 0777), 0);
        } else if (change == "folder 01777") {
            QCOMPARE(chmod(QFile::encodeName(into).constData(), 01777), 0);
        } else if (change == "parent 0777") {
            QCOMPARE(chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("checked"))).constData(), 0777), 0);
        }
        // A login made before the grant: the user's groups in effect lack
        // the one the account now has, so the copy cannot be read.
        const QString script = QStringLiteral(TESS_SOURCE_DIR_TEXT "/tools/capture-installed.sh");
        const Run check = change == "login before the grant"
                              ? RunProgram(QStringLiteral("setpriv"), AsUser(65534, 65533, false) << script << bin << user << group)
                              : RunProgram(script, {bin, user, group});
        QVERIFY2(check.exitCode == exitCode, (check.out + check.err).constData());
    }

    // The record says, after the build it is of, whose build the copy was
    // taken from (the helper file's owner, not the uid the grant trusts nor
    // root who installs it) and when it was installed.
    void recordNamesWhoseBuildAndWhen_data()
    {
        QTest::addColumn<int>("owner");
        QTest::newRow("the member's build") << kMember;
        QTest::newRow("a helper of root's") << 0;
    }
    void recordNamesWhoseBuildAndWhen()
    {
        QFETCH(int, owner);
        PrepareTree(QStringLiteral("helper"));
        QCOMPARE(chown(QFile::encodeName(Helper()).constData(), uid_t(owner), gid_t(owner)), 0);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Run grant = Grant(true);
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QVERIFY2(grant.exitCode == 0, grant.err.constData());
        const QList<QByteArray> lines = Contents(m_into + "/tess-capture-helper.installed").split('\n');
        QVERIFY2(lines.value(0).startsWith("sha256 "), lines.value(0).constData());
        QCOMPARE(lines.value(1), QByteArray("build ") + CaptureHelperBuild::Identity);
        QCOMPARE(lines.value(2), "owner " + QByteArray::number(owner));
        QVERIFY2(lines.value(3).startsWith("installed "), lines.value(3).constData());
        bool number = false;
        const qint64 when = lines.value(3).mid(10).toLongLong(&number);
        QVERIFY2(number && when >= before && when <= after, lines.value(3).constData());
        QVERIFY2(lines.value(4).startsWith("inode "), lines.value(4).constData());
        const Run check = InstalledCheck(m_into, kGroup, Helper());
        QVERIFY2(check.exitCode == 0, check.err.constData());
    }

    // A window run by a user, with a helper beside it in its build folder,
    // starts the installed helper; only root's uses the one beside it.
    void windowOfAUserStartsTheInstalledHelper()
    {
        const QString bin = m_dir.filePath(QStringLiteral("home/build/window"));
        QDir(bin).removeRecursively();
        QVERIFY(QDir().mkpath(bin));
        QCOMPARE(chown(QFile::encodeName(bin).constData(), kMember, kMember), 0);
        QVERIFY(CopyAsMember(QStringLiteral(TESS_RIGHTS_DRIVER), bin + "/window"));
        QVERIFY(CopyAsMember(QStringLiteral(TESS_HELPER_PROGRAM), bin + "/tess-capture-helper"));
        const QString installed = QStringLiteral("%1/tess-capture-helper").arg(QLatin1String(CaptureHelperBuild::InstallFolder));
        const Run user = RunProgram(QStringLiteral("setpriv"), AsUser(kMember, kMember, true) << bin + "/window"
                                                                                              << "--helper-program");
        QCOMPARE(user.out.trimmed(), installed.toLocal8Bit());
        const Run root = RunProgram(bin + "/window", {"--helper-program"});
        QCOMPARE(root.out.trimmed(), QFile::encodeName(bin + "/tess-capture-helper"));
        QDir(bin).removeRecursively();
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

    // An administrator's sudo rule for the grant script of a root-owned
    // checkout, and nothing else: the caller may run the grant, but not
    // choose what root changes, however the rule spells the script (through
    // bash or env, a linked folder, a relative path, a path with a space).
    // Each refusal changes nothing (no account, group, or file anywhere,
    // the install folder included, and nothing of the caller's runs as
    // root, even from a build/ of the checkout that is the caller's); the
    // grant without options installs that checkout's helper for the caller,
    // and a checkout wholly the caller's the caller's. A root login keeps
    // every option and trusts nobody else: one that is an administrator's
    // `sudo -i`, `sudo -s` or `sudo su` shell, for the grant or with it run
    // inside, one that kept SUDO_* from another sudo (a 1000-word one
    // included, done within a bound), root's own sudo of the script.
    // Refusals come first: they find the default install folder empty.
    // Runs last: the test's mount namespace stays this thread's.
    void grantThroughSudoChoosesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("checkout");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("installs");
        QTest::addColumn<QString>("said");
        const QString rootOnly = QStringLiteral("for a root login only");
        const QString callers = QStringLiteral("belongs to uid {calleruid} ({caller})");
        const QString root = QStringLiteral("root-owned"), lent = QStringLiteral("its build/ the caller's");
        const QString mine = QStringLiteral("the caller's"), spaced = QStringLiteral("root-owned, a space in its path");
        const QStringList script{"{script}"};
        QTest::newRow("--group shadow") << "caller" << root << script << QStringList{"--group", "shadow"} << QString()
                                        << rootOnly;
        QTest::newRow("--group new, another user") << "caller" << root << script
                                                   << QStringList{"--group", "{newgroup}", "{other}"} << QString()
                                                   << rootOnly;
        QTest::newRow("--into a root-owned folder") << "caller" << root << script << QStringList{"--into", "{elsewhere}"}
                                                    << QString() << rootOnly;
        QTest::newRow("--into a new folder") << "caller" << root << script << QStringList{"--into", "{work}/made/here"}
                                             << QString() << rootOnly;
        QTest::newRow("--bin the caller's build") << "caller" << root << script << QStringList{"--bin", "{callerbin}"}
                                                  << QString() << rootOnly;
        QTest::newRow("--trust") << "caller" << root << script << QStringList{"--trust", "0"} << QString() << rootOnly;
        QTest::newRow("another user") << "caller" << root << script << QStringList{"{other}"} << QString()
                                      << "for its caller";
        QTest::newRow("a root-owned checkout, the caller's build/") << "caller" << lent << script << QStringList()
                                                                    << QString() << callers;
        QTest::newRow("SUDO_* left, the caller's build") << "SUDO_* left" << root << script
                                                         << QStringList{"--bin", "{callerbin}", "--into", "{work}/left-bin"}
                                                         << QString() << callers;
        QTest::newRow("root login, an installer of mode 1777") << "root login" << root << script
                                                               << QStringList{"--bin", "{stickybin}", "--into", "{work}/sticky-into"}
                                                               << QString() << "may be written by its group or others";
        // The rule's other spellings of the same script.
        const QList<std::tuple<const char *, QString, QStringList>> spellings{
            {"through bash", root, {"/usr/bin/bash", "{script}"}},
            {"through env bash", root, {"/usr/bin/env", "bash", "{script}"}},
            {"through env", root, {"/usr/bin/env", "{script}"}},
            {"through env, a name on the PATH", root, {"/usr/bin/env", "tess-grant-capture"}},
            {"a linked folder", root, {"{work}/linked/tools/grant-capture.sh"}},
            {"a relative path", root, {"tools/grant-capture.sh"}},
            {"a path with a space", spaced, script},
        };
        const QStringList chosen{"--bin", "{callerbin}", "--group", "{newgroup}", "--into", "{work}/made/{row}",
                                 "--trust", "{calleruid}", "{other}"};
        for (const auto &[spelt, checkout, command] : spellings) {
            QTest::newRow((QByteArray(spelt) + ", every option").constData())
                << "caller" << checkout << command << chosen << QString() << "--bin --group --into --trust: " + rootOnly;
            QTest::newRow((QByteArray(spelt) + ", another user").constData())
                << "caller" << checkout << command << QStringList{"{other}"} << QString() << "for its caller";
        }
        QTest::newRow("no options") << "caller" << root << script << QStringList() << "default" << "installed";
        QTest::newRow("the caller named") << "caller" << root << script << QStringList{"{caller}"} << "default"
                                          << "installed";
        QTest::newRow("the caller's own checkout") << "caller" << mine << script << QStringList() << "default"
                                                   << "installed";
        for (const auto &[spelt, checkout, command] : spellings)
            QTest::newRow((QByteArray(spelt) + ", the caller named").constData())
                << "caller" << checkout << command << QStringList{"{caller}"} << "default" << "installed";
        const QStringList every{"--bin", "{bin}", "--group", "{newgroup}", "--into", "{work}/{row}", "{other}"};
        for (const char *how : {"root login", "sudo -i", "sudo -s", "sudo su", "sudo -i shell", "sudo -s shell",
                                "sudo su shell", "SUDO_* left", "long SUDO_COMMAND", "root's sudo"})
            QTest::newRow((QByteArray(how) + ", every option").constData()) << how << root << script << every
                                                                             << "{work}/{row}" << "installed";
        QTest::newRow("sudo -s, a relative path, every option") << "sudo -s" << root
                                                                << QStringList{"tools/grant-capture.sh"} << every
                                                                << "{work}/{row}" << "installed";
    }
    void grantThroughSudoChoosesNothing()
    {
        QFETCH(QString, how);
        QFETCH(QString, checkout);
        QFETCH(QStringList, command);
        QFETCH(QStringList, arguments);
        QFETCH(QString, installs);
        QFETCH(QString, said);
        if (QStandardPaths::findExecutable(QStringLiteral("sudo")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("useradd"), {"/usr/sbin", "/sbin"}).isEmpty())
            QSKIP("needs sudo and useradd (tools/setup-deps.sh installs sudo)");
        if (!m_sudo)
            MakeSudoWorld();
        QVERIFY2(m_sudo, "the sudo world could not be made");
        const SudoWorld &w = *m_sudo;
        const bool spaced = checkout.endsWith("a space in its path");
        const QString script = checkout == "root-owned" ? w.script
                               : checkout == "the caller's" ? w.mineScript
                               : spaced ? w.spacedScript
                                        : w.ownBuildScript;
        const QString bin = checkout == "the caller's" ? w.mineBin : spaced ? w.spacedBin : w.bin;
        const auto fill = [&](QString text) {
            return text.replace("{newgroup}", w.newGroup).replace("{other}", w.other).replace("{caller}", w.caller)
                .replace("{calleruid}", QString::number(w.callerUid)).replace("{elsewhere}", w.elsewhere)
                .replace("{callerbin}", w.callerBin).replace("{stickybin}", w.stickyBin).replace("{bin}", w.bin)
                .replace("{script}", script).replace("{work}", w.work)
                .replace("{row}", QString::fromLatin1(QTest::currentDataTag()).toLower()
                                     .replace(QRegularExpression("[^a-z]+"), "-"));
        };
        for (QString &a : arguments)
            a = fill(a);
        for (QString &a : command)
            a = fill(a);
        installs = fill(installs);
        said = fill(said);
        const QString into = installs == "default" ? w.installFolder : installs;
        const QByteArray groupsBefore = Etc("group"), gshadowBefore = Etc("gshadow"), passwdBefore = Etc("passwd");
        // The files of the test's own, but its /etc (looked at above and
        // below) and the install folder of the row.
        const auto files = [&] {
            QMap<QString, QString> rights = Rights(w.work, w.work + "/etc");
            const QString installed = installs == "default" ? w.work + "/cover" : into;
            for (auto it = rights.begin(); it != rights.end();)
                it = installs.isEmpty() || !(it.key() == installed || it.key().startsWith(installed + '/'))
                         ? std::next(it)
                         : rights.erase(it);
            return rights;
        };
        const QMap<QString, QString> before = files();

        // Bounded well below the minute a grant that forks for every word
        // of a long SUDO_COMMAND takes.
        const int bound = how == "long SUDO_COMMAND" ? 20 : 120;
        const Granted grant = GrantAs(how, command, arguments, bound);
        const QByteArray output = grant.out + grant.err;
        const bool ran = QFileInfo::exists(w.ran);
        QFile::remove(w.ran);   // rows stay apart even when one fails
        QVERIFY2(grant.finished, qPrintable(QStringLiteral("the grant was not done within %1 s").arg(bound)));
        QVERIFY2(!ran, "the caller's installer ran as root");
        QCOMPARE(Etc("passwd"), passwdBefore);
        QCOMPARE(files(), before);
        QVERIFY2(output.contains(said.toLatin1()), output.constData());
        if (installs.isEmpty()) {
            QVERIFY2(grant.exitCode != 0, output.constData());
            QCOMPARE(Etc("group"), groupsBefore);
            QCOMPARE(Etc("gshadow"), gshadowBefore);
            QVERIFY(QDir(w.installFolder).isEmpty());
            QCOMPARE(Contents(w.elsewhere + "/tess-capture-helper"), QByteArray("root's own\n"));
            return;
        }
        QVERIFY2(grant.exitCode == 0, output.constData());
        const bool throughSudo = how == "caller";
        const QString group = throughSudo ? QStringLiteral("tessaline-capture") : w.newGroup;
        const QString member = throughSudo ? w.caller : w.other;
        QVERIFY(RunProgram(QStringLiteral("id"), {"-nG", member}).out.trimmed().split(' ').contains(group.toLatin1()));
        const QByteArray gid = RunProgram(QStringLiteral("getent"), {"group", group}).out.split(':').value(2);
        const Run check = InstalledCheck(into, gid.toInt(), bin + "/tess-capture-helper");
        QVERIFY2(check.exitCode == 0, check.err.constData());
        if (throughSudo) {   // the caller alone joined a group
            QVERIFY(!RunProgram(QStringLiteral("id"), {"-nG", w.other}).out.contains("tessaline-capture"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_CaptureRights)
#include "tst_CaptureRights.moc"
