// tools/start.sh stops before it installs or builds anything when it cannot
// start the window as it must: without a display, and from a root login
// with nobody to start it for (the window never runs as root; root builds
// and grants only in a root-owned checkout). Its set-up and build steps are
// stand-ins here that leave a mark.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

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
};

QTEST_GUILESS_MAIN(tst_StartScript)
#include "tst_StartScript.moc"
