// tools/start.sh without a display says so before it installs or builds
// anything: its set-up and build steps are stand-ins here that leave a mark.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class tst_StartScript : public QObject
{
    Q_OBJECT

private slots:
    void noDisplayStopsBeforeInstallingOrBuilding()
    {
        QTemporaryDir tree;
        QVERIFY(tree.isValid());
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("tools")));
        const QString script = tree.path() + QStringLiteral("/tools/start.sh");
        QVERIFY(QFile::copy(qEnvironmentVariable("TESS_SOURCE_DIR") + QStringLiteral("/tools/start.sh"), script));
        const QString mark = tree.path() + QStringLiteral("/ran");
        for (const char *step : {"setup-deps.sh", "build.sh"}) {
            QFile stub(tree.path() + QStringLiteral("/tools/") + QLatin1String(step));
            QVERIFY(stub.open(QIODevice::WriteOnly));
            stub.write("#!/usr/bin/env bash\necho \"$0\" >> \"$(dirname \"$0\")/../ran\"\n");
            stub.close();
            QVERIFY(stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        QProcess start;
        start.setProcessEnvironment(env);
        start.start(QStringLiteral("bash"), {script});
        QVERIFY(start.waitForFinished(20000));
        QCOMPARE(start.exitCode(), 1);
        QVERIFY2(start.readAllStandardError().contains("no display"), "the reason is given");
        QVERIFY2(!QFile::exists(mark), "nothing was installed or built");
    }
};

QTEST_GUILESS_MAIN(tst_StartScript)
#include "tst_StartScript.moc"
