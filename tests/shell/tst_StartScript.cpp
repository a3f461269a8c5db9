// tools/start.sh stops before it installs or builds anything when it cannot
// start the window as it must: without a display, and from a root login
// with nobody to start it for (the window never runs as root; root builds
// and grants only in a root-owned checkout), which is told the root steps
// with a display or without. Run by a user, it asks sudo for the grant only
// when the install is not current, even in a login made before the grant,
// says first what sudo asks for and, when it would replace another build's
// install, that the other members use it too, and without the grant it
// starts the window as that user, saying the switch search is off only when
// the window cannot capture. Run by root for a user, root installs and
// grants, and the build is the tree's owner's. Its set-up and build steps,
// sudo and the window are stand-ins here that leave a mark; the installed
// check is the real one. The administrator's needs of the demo and of the
// grant's sudo rule are written where they are read.
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteScript(const QString &path, const QByteArray &text, mode_t mode = 0755)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray Read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

constexpr int kNobody = 65534;
constexpr int kCaptureGroup = 64140;
constexpr int kThird = 64141;

} // namespace

class tst_StartScript : public QObject
{
    Q_OBJECT

private slots:
    void stopsBeforeInstallingOrBuilding_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("sudoUser");
        QTest::addColumn<bool>("asRoot");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QStringList>("unsaid");
        // The root steps, each command named.
        const QStringList asRoot = {"does not run as root", "root-owned copy", "root-owned checkout",
                                    "tools/setup-deps.sh", "cmake --build build --target Tessaline",
                                    "tools/grant-capture.sh USER"};
        QTest::newRow("no display, root for a user") << QString() << "nobody" << true << QStringList{"no display"}
                                                     << QStringList();
        QTest::newRow("root login") << ":99" << QString() << true << asRoot << QStringList();
        QTest::newRow("sudo from root") << ":99" << "root" << true << asRoot << QStringList();
        // None of the root steps needs a display.
        QTest::newRow("root console without a display") << QString() << QString() << true << asRoot
                                                        << QStringList{"no display", "X server"};
    }
    void stopsBeforeInstallingOrBuilding()
    {
        QFETCH(QString, display);
        QFETCH(QString, sudoUser);
        QFETCH(bool, asRoot);
        QFETCH(QStringList, reasons);
        QFETCH(QStringList, unsaid);
        if (asRoot && geteuid() != 0)
            QSKIP("a root login: needs root");
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("tools")));
        const QString script = tree.path() + QStringLiteral("/tools/start.sh");
        QVERIFY(QFile::copy(qEnvironmentVariable("TESS_SOURCE_DIR") + QStringLiteral("/tools/start.sh"), script));
        const QString mark = tree.path() + QStringLiteral("/ran");
        for (const char *step : {"setup-deps.sh", "build.sh", "grant-capture.sh"}) {
            QFile stub(tree.path() + QStringLiteral("/tools/") + QLatin1String(step));
            QVERIFY(stub.open(QIODevice::WriteOnly));
            stub.write("#!/usr/bin/env bash\necho \"$0\" >> \"$(dirname \"$0\")/../ran\"\n");
            stub.close();
            QVERIFY(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SUDO_USER"})
            env.remove(QString::fromLatin1(name));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!sudoUser.isEmpty())
            env.insert(QStringLiteral("SUDO_USER"), sudoUser);
        QProcess start;
        start.setProcessEnvironment(env);
        start.start(QStringLiteral("bash"), {script});
        QVERIFY(start.waitForFinished(20000));
        QCOMPARE(start.exitCode(), 1);
        const QByteArray said = start.readAllStandardError();
        for (const QString &reason : reasons)
            QVERIFY2(said.simplified().contains(reason.toLatin1()), said.constData());
        for (const QString &reason : unsaid)
            QVERIFY2(!said.contains(reason.toLatin1()), said.constData());
        // A user cannot start a program kept in root's 0700 home.
        QVERIFY2(!said.contains("/root"), said.constData());
        QVERIFY2(!QFile::exists(mark), "nothing was installed or built");
    }

    // As the user nobody, whose account is in the capture group (in this
    // test's own view of /etc/group) but whose login has not that group
    // unless the row gives it. `grantInstalls`: the grant fails, but a
    // current helper is installed by then (another grant's, or the
    // window's own build); the installer then looks at that folder.
    void startsAsTheUser_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("sudoExit");
        QTest::addColumn<bool>("grantInstalls");
        QTest::addColumn<bool>("groupInEffect");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("otherInstalled");
        QTest::newRow("a login made before the grant") << true << 0 << false << false << "a new login has it" << false;
        QTest::newRow("a login made before the grant, no sudo") << true << 1 << false << false
                                                                << "log in again for the switch search" << false;
        QTest::newRow("no sudo for the user") << false << 1 << false << false
                                              << "the window starts without the switch search" << false;
        QTest::newRow("the grant failed, the helper current, a new login") << false << 1 << true << false
                                                                           << "log in again for the switch search"
                                                                           << false;
        QTest::newRow("the grant failed, the helper current, the group in effect") << false << 1 << true << true
                                                                                   << "the window captures" << false;
        // Another build installed: the grant would replace the group's one
        // install, whether this login may look into its folder or not.
        QTest::newRow("another build installed, the group in effect")
            << false << 1 << false << true << "the window starts without the switch search" << true;
        QTest::newRow("another build installed, a new login")
            << false << 1 << false << false << "the window starts without the switch search" << true;
    }
    void startsAsTheUser()
    {
        QFETCH(bool, installed);
        QFETCH(int, sudoExit);
        QFETCH(bool, grantInstalls);
        QFETCH(bool, groupInEffect);
        QFETCH(QString, said);
        QFETCH(bool, otherInstalled);
        if (geteuid() != 0)
            QSKIP("runs start.sh as another user: needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tree = dir.path();
        QCOMPARE(chmod(QFile::encodeName(tree).constData(), 0755), 0);
        for (const char *folder : {"tools", "build/bin", "stubs", "log"})
            QVERIFY(QDir(tree).mkpath(QLatin1String(folder)));
        QCOMPARE(chmod(QFile::encodeName(tree + "/log").constData(), 0777), 0);
        const QString log = tree + "/log/calls", into = tree + "/libexec", later = tree + "/libexec-later";
        const QString granted = tree + "/log/granted";
        const QString source = qEnvironmentVariable("TESS_SOURCE_DIR");
        for (const char *script : {"start.sh", "capture-installed.sh"})
            QVERIFY(QFile::copy(source + "/tools/" + QLatin1String(script), tree + "/tools/" + QLatin1String(script)));
        const QByteArray mark = "#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(log) + "'\n";
        QVERIFY(WriteScript(tree + "/tools/setup-deps.sh", "#!/bin/sh\n"));
        QVERIFY(WriteScript(tree + "/tools/grant-capture.sh", mark));
        QVERIFY(WriteScript(tree + "/stubs/cmake", "#!/bin/sh\n"));
        QVERIFY(WriteScript(tree + "/stubs/sudo", "#!/bin/sh\necho \"sudo $*\" >> '" + QFile::encodeName(log)
                                                      + "'\necho 'sudo was called' >&2\n"
                                                      + (grantInstalls ? "touch '" + QFile::encodeName(granted) + "'\n" : "")
                                                      + "exit " + QByteArray::number(sudoExit) + "\n"));
        QVERIFY(WriteScript(tree + "/build/bin/Tessaline",
                            "#!/bin/sh\necho \"window $(id -u)\" >> '" + QFile::encodeName(log) + "'\n"));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), tree + "/build/bin/tess-capture-helper"));
        QVERIFY(WriteScript(tree + "/build/bin/tess-capture-install",
                            "#!/bin/sh\ninto='" + QFile::encodeName(into) + "'\n[ -e '" + QFile::encodeName(granted)
                                + "' ] && into='" + QFile::encodeName(later) + "'\n"
                                + "[ \"$1\" = --folder ] && { echo \"$into\"; exit 0; }\nexec '" TESS_INSTALL_PROGRAM
                                  "' \"$@\" --into \"$into\"\n"));
        if (installed || grantInstalls || otherInstalled) {
            QProcess install;
            install.start(QStringLiteral(TESS_INSTALL_PROGRAM),
                          {"--trust", "0", "--group", QString::number(kCaptureGroup), "--into", installed || otherInstalled ? into : later,
                           tree + "/build/bin/tess-capture-helper"});
            QVERIFY(install.waitForFinished(30000));
            QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        }
        if (otherInstalled) {
            // The record of another build: the install is not current.
            QFile record(into + "/tess-capture-helper.installed");
            QVERIFY(record.open(QIODevice::ReadWrite));
            QByteArray text = record.readAll();
            const int build = text.indexOf("\nbuild ") + 7;
            QVERIFY(build > 7);
            text[build] = text.at(build) == '0' ? '1' : '0';
            QVERIFY(record.seek(0) && record.write(text) == text.size());
        }

        // The account nobody in the capture group, in this thread's view only.
        QByteArray groups;
        for (const QByteArray &line : Read(QStringLiteral("/etc/group")).split('\n'))
            if (!line.isEmpty() && !line.startsWith("tessaline-capture:"))
                groups += line + '\n';
        groups += "tessaline-capture:x:" + QByteArray::number(kCaptureGroup) + ":nobody\n";
        QVERIFY(WriteScript(tree + "/group", groups, 0644));
        static bool ownMounts = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        QVERIFY(ownMounts);
        QCOMPARE(mount(QFile::encodeName(tree + "/group").constData(), "/etc/group", nullptr, MS_BIND, nullptr), 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SUDO_USER", "SUDO_UID", "SUDO_GID"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        env.insert(QStringLiteral("PATH"), tree + "/stubs:" + env.value(QStringLiteral("PATH")));
        QProcess start;
        start.setProcessEnvironment(env);
        start.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                                                groupInEffect ? QStringLiteral("--groups=%1").arg(kCaptureGroup)
                                                              : QStringLiteral("--clear-groups"),
                                                "--", "bash", tree + "/tools/start.sh"});
        const bool ended = start.waitForFinished(60000);
        umount2("/etc/group", MNT_DETACH);
        QVERIFY(ended);
        const QByteArray told = start.readAllStandardError(), calls = Read(log);
        QVERIFY2(start.exitCode() == 0, told.constData());
        QVERIFY2(told.simplified().contains(said.toLatin1()), told.constData());
        // What sudo asks for is said before it asks, and that the install
        // is shared when there is one to replace.
        const int asked = told.indexOf("sudo was called");
        QVERIFY2(asked > told.indexOf("start: sudo asks ") && told.indexOf("start: sudo asks ") >= 0, told.constData());
        const int shared = told.indexOf("which the other members of tessaline-capture use too");
        QVERIFY2(otherInstalled ? shared >= 0 && shared < asked : shared < 0, told.constData());
        if (installed) {
            // Current already: no grant, the window through sudo setpriv
            // for the group the login lacks; without sudo, as the user.
            QVERIFY2(!calls.contains("grant-capture"), calls.constData());
            if (sudoExit == 0)
                QVERIFY2(calls.startsWith("sudo -v\nsudo setpriv --reuid=65534"), calls.constData());
            else
                QCOMPARE(calls, QByteArray("sudo -v\nwindow 65534\n"));
            return;
        }
        // One sudo call, the grant's, with no options; then the window as
        // the user. The search is said to be off only when it is.
        QCOMPARE(calls, QByteArray("sudo tools/grant-capture.sh nobody\nwindow 65534\n"));
        QCOMPARE(told.simplified().contains("without the switch search"), !grantInstalls);
    }

    // `sudo tools/start.sh`: root installs the packages and grants; the
    // build and the window are the tree's owner's, so that a tree of the
    // caller's gets no root-owned file, and a root-owned checkout is built
    // by root. A tree of a third uid is not built at all.
    void startedByRootForAUser_data()
    {
        QTest::addColumn<int>("owner");
        QTest::addColumn<QByteArray>("calls");
        QTest::newRow("the caller's tree") << kNobody
                                           << QByteArray("setup 0\ncmake 65534\ncmake 65534\ncheck 65534\n"
                                                         "grant 0 --trust 65534 nobody\nwindow 65534\n");
        QTest::newRow("a root-owned checkout") << 0
                                               << QByteArray("setup 0\ncmake 0\ncmake 0\ncheck 0\n"
                                                             "grant 0 nobody\nwindow 65534\n");
        QTest::newRow("a third uid's tree") << kThird << QByteArray();
    }
    void startedByRootForAUser()
    {
        QFETCH(int, owner);
        QFETCH(QByteArray, calls);
        if (geteuid() != 0)
            QSKIP("runs start.sh as root for another user: needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString tree = dir.path() + "/tree", stubs = dir.path() + "/stubs", log = dir.path() + "/log/calls";
        for (const QString &folder : {tree + "/tools", tree + "/build/bin", stubs, dir.path() + "/log"})
            QVERIFY(QDir().mkpath(folder));
        QVERIFY(WriteScript(log, QByteArray(), 0666));   // both root and the user write it
        QVERIFY(QFile::copy(qEnvironmentVariable("TESS_SOURCE_DIR") + "/tools/start.sh", tree + "/tools/start.sh"));
        const auto marking = [&](const QByteArray &what, const QByteArray &then = QByteArray()) {
            return "#!/bin/sh\necho \"" + what + " $(id -u)" + "\" >> '" + QFile::encodeName(log) + "'\n" + then;
        };
        QVERIFY(WriteScript(tree + "/tools/setup-deps.sh", marking("setup")));
        QVERIFY(WriteScript(tree + "/tools/capture-installed.sh", marking("check", "exit 1\n")));
        QVERIFY(WriteScript(tree + "/tools/grant-capture.sh",
                            "#!/bin/sh\necho \"grant $(id -u) $*\" >> '" + QFile::encodeName(log) + "'\n"));
        QVERIFY(WriteScript(tree + "/build/bin/Tessaline", marking("window")));
        // As a build writes its log and cache into build/.
        QVERIFY(WriteScript(stubs + "/cmake", marking("cmake", "echo x >> build/.ninja_log\n")));
        QCOMPARE(QProcess::execute(QStringLiteral("chown"), {"-R", QStringLiteral("%1:%1").arg(owner), tree}), 0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // As sudo leaves them for the command it runs.
        env.insert(QStringLiteral("SUDO_USER"), QStringLiteral("nobody"));
        env.insert(QStringLiteral("SUDO_UID"), QString::number(kNobody));
        env.insert(QStringLiteral("SUDO_GID"), QString::number(kNobody));
        env.insert(QStringLiteral("SUDO_COMMAND"), tree + "/tools/start.sh");
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        env.insert(QStringLiteral("PATH"), stubs + ":" + env.value(QStringLiteral("PATH")));
        QProcess start;
        start.setProcessEnvironment(env);
        start.start(QStringLiteral("bash"), {tree + "/tools/start.sh"});
        QVERIFY(start.waitForFinished(60000));
        const QByteArray told = start.readAllStandardError();
        QStringList rootOwned;
        QDirIterator it(tree, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (owner != 0 && it.hasNext()) {
            const QString path = it.next();
            struct stat info;
            if (lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid == 0)
                rootOwned << path;
        }
        QCOMPARE(rootOwned, QStringList());
        QVERIFY2(Read(log) == calls, (Read(log) + told).constData());
        QVERIFY2((start.exitCode() == 0) == !calls.isEmpty(), told.constData());
        if (calls.isEmpty())
            QVERIFY2(told.contains("belongs to uid"), told.constData());
    }

    // What an administrator must know before giving a sudo rule stands
    // where it is read: the demo's needs in its header and in README, and
    // beside the grant's sudo line that the rule must be plain.
    void administratorsAreTold_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        const QString demo = QStringLiteral("the demo needs full administrator rights and is never a sudo rule of its own");
        const QString plain = QStringLiteral("with SETENV, or an env_keep of BASH_ENV or PATH, the caller's own files run as root");
        QTest::newRow("the demo's line, README") << "README.md" << demo;
        QTest::newRow("the demo's line, its header") << "tools/demo-network" << demo;
        QTest::newRow("a plain rule, README") << "README.md" << plain;
        QTest::newRow("a plain rule, the grant's header") << "tools/grant-capture.sh" << plain;
    }
    void administratorsAreTold()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QByteArray text;
        for (const QByteArray &row : Read(qEnvironmentVariable("TESS_SOURCE_DIR") + '/' + file).split('\n'))
            text += (row.startsWith("# ") ? row.mid(2) : row) + ' ';
        QVERIFY2(text.simplified().contains(line.toLatin1()), qPrintable(file));
    }
};

QTEST_GUILESS_MAIN(tst_StartScript)
#include "tst_StartScript.moc"
