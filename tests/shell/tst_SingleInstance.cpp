#include "SingleInstance.h"
#include "ShellTestSupport.h"
#include "TestSkip.h"

#include <QApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

class tst_SingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wakeUpBlockBytes();
    void socketIsPerUser();
    void windowActivatesOnBlock_data();
    void windowActivatesOnBlock();
    void silentClientDoesNotBlock();
    void secondStartExitsZero();

private:
    QTemporaryDir m_runtime;
};

void tst_SingleInstance::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    UseTemporaryHome(m_runtime.path()); // keep the settings store and data folder away from the real ones
}

void tst_SingleInstance::wakeUpBlockBytes()
{
    QCOMPARE(BuildWakeUpBlock().toHex(' '),
             QByteArray("00 00 00 00 00 00 00 12 00 00 00 0e 4d 75 6c 74 69 2d 53 74 61 72 74 55 70 00"));
}

void tst_SingleInstance::socketIsPerUser()
{
    const QString path = SingleInstanceSocketPath(WakeUpServerName());
    QCOMPARE(path, m_runtime.path() + QStringLiteral("/Vrd-Monitor_MultiStart"));
}

void tst_SingleInstance::windowActivatesOnBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("activates");
    QTest::newRow("wake-up block") << BuildWakeUpBlock() << true;
    QTest::newRow("any 8 bytes") << QByteArray(8, 'x') << true;
    QTest::newRow("7 bytes") << QByteArray(7, 'x') << false;
}

void tst_SingleInstance::windowActivatesOnBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, activates);

    QWidget other;
    other.show();
    other.activateWindow();
    BoxCloser boxes;
    const auto owner = MakeWindow();
    VRDmonitor &window = *owner;
    window.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);

    QLocalSocket client;
    client.connectToServer(SingleInstanceSocketPath(WakeUpServerName()));
    QVERIFY(client.waitForConnected(1000));
    client.write(block);
    client.flush();
    if (activates) {
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&window));
    } else {
        QTest::qWait(300);
        QCOMPARE(QApplication::activeWindow(), &other);
    }
}

void tst_SingleInstance::silentClientDoesNotBlock()
{
    BoxCloser boxes;
    const auto owner = MakeWindow();
    VRDmonitor &window = *owner;
    window.show();
    QWidget other;
    other.show();
    other.activateWindow();

    QLocalSocket silent;
    silent.connectToServer(SingleInstanceSocketPath(WakeUpServerName()));
    QVERIFY(silent.waitForConnected(1000));

    // The window keeps serving its event loop while the silent peer hangs on,
    // and a real second start still gets through.
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(100);
    QVERIFY(clock.elapsed() < 1000);
    QLocalSocket client;
    client.connectToServer(SingleInstanceSocketPath(WakeUpServerName()));
    QVERIFY(client.waitForConnected(1000));
    client.write(BuildWakeUpBlock());
    client.flush();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&window));
    // The silent one is dropped after the time-out.
    QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 5000);
}

void tst_SingleInstance::secondStartExitsZero()
{
    const QString program = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin/Tessaline");
    if (!QFileInfo::exists(program))
        QSKIP("the Tessaline program is not built");
    // The program opens a real adapter and searches on it: both starts run in
    // a network namespace of their own, which has no adapter to send on.
    const QStringList netns = geteuid() == 0 ? QStringList{QStringLiteral("-n")}
                                             : QStringList{QStringLiteral("-r"), QStringLiteral("-n")};
    if (QProcess::execute(QStringLiteral("unshare"), netns + QStringList{QStringLiteral("true")}) != 0)
        QSKIP("cannot make a network namespace (unshare) to run the program in");
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), runtime.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral("unshare"), netns + QStringList{program});
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(runtime.path() + QStringLiteral("/Vrd-Monitor_MultiStart")), 10000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral("unshare"), netns + QStringList{program});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
