// tools/start.sh stops before it installs or builds anything when it cannot
// start the window as it must: without a display, and from a root login
// with nobody to start it for (the window never runs as root; root builds
// and grants only in a root-owned checkout). Run by a user, it asks sudo
// for the grant only when the install is not current, even in a login made
// before the grant, and without the grant it starts the window as that
// user. Its set-up and build steps, sudo and the window are stand-ins here
// that leave a mark; the installed check is the real one.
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
        const QStringList asRoot = {"does not run as root", "root-owned copy", "root-owned checkout"};
        QTest::newRow("no display") << QString() << QString() << false << QStringList{"no display"};
        QTest::newRow("root login") << ":99" << QString() << true << asRoot;
        QTest::newRow("sudo from root") << ":99" << "root" << true << asRoot;
    }
    void stopsBeforeInstallingOrBuilding()
    {
        QFETCH(QString, display);
        QFETCH(QString, sudoUser);
        QFETCH(bool, asRoot);
        QFETCH(QStringList, reasons);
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
        QVERIFY2(!QFile::exists(mark), "nothing was installed or built");
    }

    // As the user nobody, whose account is in the capture group (in this
    // test's own view of /etc/group) but whose login has not that group.
    void startsAsTheUser_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("sudoExit");
        QTest::newRow("a login made before the grant") << true << 0;
        QTest::newRow("no sudo for the user") << false << 1;
    }
    void startsAsTheUser()
    {
        QFETCH(bool, installed);
        QFETCH(int, sudoExit);
        if (geteuid() != 0)
            QSKIP("runs start.sh as another user: needs root");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tree = dir.path();
        QCOMPARE(chmod(QFile::encodeName(tree).constData(), 0755), 0);
        for (const char *folder : {"tools", "build/bin", "stubs", "log"})
            QVERIFY(QDir(tree).mkpath(QLatin1String(folder)));
        QCOMPARE(chmod(QFile::encodeName(tree + "/log").constData(), 0777), 0);
        const QString log = tree + "/log/calls", into = tree + "/libexec";
        const QString source = qEnvironmentVariable("TESS_SOURCE_DIR");
        for (const char *script : {"start.sh", "capture-installed.sh"})
            QVERIFY(QFile::copy(source + "/tools/" + QLatin1String(script), tree + "/tools/" + QLatin1String(script)));
        const QByteArray mark = "#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(log) + "'\n";
        QVERIFY(WriteScript(tree + "/tools/setup-deps.sh", "#!/bin/sh\n"));
        QVERIFY(WriteScript(tree + "/tools/grant-capture.sh", mark));
        QVERIFY(WriteScript(tree + "/stubs/cmake", "#!/bin/sh\n"));
        QVERIFY(WriteScript(tree + "/stubs/sudo", "#!/bin/sh\necho \"sudo $*\" >> '" + QFile::encodeName(log) + "'\nexit "
                                                      + QByteArray::number(sudoExit) + "\n"));
        QVERIFY(WriteScript(tree + "/build/bin/Tessaline",
                            "#!/bin/sh\necho \"window $(id -u)\" >> '" + QFile::encodeName(log) + "'\n"));
        QVERIFY(QFile::copy(QStringLiteral(TESS_HELPER_PROGRAM), tree + "/build/bin/tess-capture-helper"));
        QVERIFY(WriteScript(tree + "/build/bin/tess-capture-install",
                            "#!/bin/sh\nexec '" TESS_INSTALL_PROGRAM "' \"$@\" --into '" + QFile::encodeName(into) + "'\n"));
        if (installed) {
            QProcess install;
            install.start(QStringLiteral(TESS_INSTALL_PROGRAM),
                          {"--trust", "0", "--group", QString::number(kCaptureGroup), "--into", into,
                           tree + "/build/bin/tess-capture-helper"});
            QVERIFY(install.waitForFinished(30000));
            QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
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
                                                "--clear-groups", "--", "bash", tree + "/tools/start.sh"});
        const bool ended = start.waitForFinished(60000);
        umount2("/etc/group", MNT_DETACH);
        QVERIFY(ended);
        const QByteArray said = start.readAllStandardError(), calls = Read(log);
        QVERIFY2(start.exitCode() == 0, said.constData());
        if (installed) {
            // Current already: no grant, the window through sudo setpriv
            // for the group the login lacks.
            QVERIFY2(!calls.contains("grant-capture"), calls.constData());
            QVERIFY2(calls.startsWith("sudo setpriv --reuid=65534"), calls.constData());
        } else {
            // One sudo call, the grant's, with no options; then the window
            // as the user.
            QCOMPARE(calls, QByteArray("sudo tools/grant-capture.sh nobody\nwindow 65534\n"));
            QVERIFY2(said.simplified().contains("the window starts without the switch search"), said.constData());
        }
    }
};

QTEST_GUILESS_MAIN(tst_StartScript)
#include "tst_StartScript.moc"
