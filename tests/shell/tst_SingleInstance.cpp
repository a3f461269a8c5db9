#include "SingleInstance.h"
#include "ShellTestSupport.h"
#include "TestSkip.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program and the unshare arguments that start it in a network namespace
// of its own (it opens a real adapter and searches on it); empty with `why`
// set when it cannot run here.
QString ProgramInNamespace(QStringList &netns, QString &why)
{
    const QString program = QString::fromLocal8Bit(qgetenv("TESS_BINARY_DIR")) + QStringLiteral("/bin/Tessaline");
    if (!QFileInfo::exists(program)) {
        why = QStringLiteral("the Tessaline program is not built");
        return QString();
    }
    netns = geteuid() == 0 ? QStringList{QStringLiteral("-n")} : QStringList{QStringLiteral("-r"), QStringLiteral("-n")};
    if (QProcess::execute(QStringLiteral("unshare"), netns + QStringList{QStringLiteral("true")}) != 0) {
        why = QStringLiteral("cannot make a network namespace (unshare) to run the program in");
        return QString();
    }
    return program;
}

bool MakeFolder(const QString &path, mode_t mode, uid_t owner)
{
    const QByteArray name = QFile::encodeName(path);
    return mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), mode) == 0
        && (owner == geteuid() || chown(name.constData(), owner, owner) == 0);
}

// A second start beside the running `first`: it hands over and ends with
// code 0, and the first goes on.
void SecondStartHandsOver(const QProcessEnvironment &env, const QStringList &netns, const QString &program,
                          const QProcess &first)
{
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral("unshare"), netns + QStringList{program});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);
}

} // namespace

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
    void noRuntimeFolder_data();
    void noRuntimeFolder();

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
    QStringList netns;
    QString why;
    const QString program = ProgramInNamespace(netns, why);
    if (program.isEmpty())
        QSKIP(qPrintable(why));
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

    SecondStartHandsOver(env, netns, program, first);
    if (QTest::currentTestFailed())
        return;

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

// Started with no usable runtime folder (XDG_RUNTIME_DIR unset and Qt's own
// fallback taken, or another user's, as under su or cron) while another user
// listens on the name a bare socket name gets in the shared temporary folder:
// the program starts, with its sockets in a private folder of its own, or
// without the single-instance check when that folder is not private either;
// it never ends silently. The temporary folder (TMPDIR) is the test's own.
void tst_SingleInstance::noRuntimeFolder_data()
{
    QTest::addColumn<QString>("runtime");    // "unset", "other user's"
    QTest::addColumn<QString>("fallback");   // what is at <temp>/tessaline-<uid>: "", "link", "open", "other user's"
    QTest::addColumn<bool>("checked");       // the single-instance check runs, in the fallback folder
    QTest::newRow("unset") << "unset" << "" << true;
    QTest::newRow("another user's") << "other user's" << "" << true;
    QTest::newRow("unset, fallback a link") << "unset" << "link" << false;
    QTest::newRow("unset, fallback open to others") << "unset" << "open" << false;
    QTest::newRow("unset, fallback another user's") << "unset" << "other user's" << false;
}

void tst_SingleInstance::noRuntimeFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, fallback);
    QFETCH(bool, checked);
    const uid_t other = 65534;
    if ((runtime == "other user's" || fallback == "other user's") && geteuid() != 0)
        QSKIP("making a folder of another user's needs root");
    QStringList netns;
    QString why;
    const QString program = ProgramInNamespace(netns, why);
    if (program.isEmpty())
        QSKIP(qPrintable(why));

    // Inside the namespace the program runs as uid 0 ("root"), with -r too.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
    const QString own = tmp.path() + QStringLiteral("/tessaline-0");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/home/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/home/data"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // Qt's fallback runtime folder is taken: Qt gives no runtime folder.
    QFile taken(tmp.path() + QStringLiteral("/runtime-root"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QVERIFY(MakeFolder(tmp.path() + QStringLiteral("/mine"), 0700, geteuid()));
    if (runtime == "other user's") {
        QVERIFY(MakeFolder(tmp.path() + QStringLiteral("/other"), 0700, other));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp.path() + QStringLiteral("/other"));
    }
    if (fallback == "link")
        QVERIFY(QFile::link(tmp.path() + QStringLiteral("/mine"), own));
    else if (fallback == "open")
        QVERIFY(MakeFolder(own, 0777, geteuid()));
    else if (fallback == "other user's")
        QVERIFY(MakeFolder(own, 0700, other));

    // The other user's listener on the shared name.
    QLocalServer planted;
    QVERIFY(planted.listen(tmp.path() + QStringLiteral("/TessalineMulti-Start")));
    if (geteuid() == 0)
        QVERIFY(chown(QFile::encodeName(planted.fullServerName()).constData(), other, other) == 0);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&first, &QProcess::readyRead, this, [&] { output += first.readAll(); });
    first.start(QStringLiteral("unshare"), netns + QStringList{program});
    QVERIFY(first.waitForStarted());
    // The window makes its data folder well after the single-instance check.
    const QString dataFolder = tmp.path() + QStringLiteral("/home/data/Kalvex/Tessavo");
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dataFolder) || first.state() == QProcess::NotRunning, 30000);
    QVERIFY2(first.state() == QProcess::Running,
             qPrintable(QStringLiteral("ended with code %1: %2").arg(first.exitCode()).arg(QString::fromLocal8Bit(output))));
    QVERIFY(!planted.hasPendingConnections());

    if (checked) {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(own + QStringLiteral("/Vrd-Monitor_MultiStart")), 10000);
        QVERIFY(QFileInfo::exists(own + QStringLiteral("/TessalineMulti-Start")));
        // The check works there: a second start hands over and ends.
        SecondStartHandsOver(env, netns, program, first);
        if (QTest::currentTestFailed())
            return;
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(output.contains("this start runs without the single-instance check"),
                                  output.constData(), 10000);
        QVERIFY(QDir(own).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
    }
    // Nothing went through a link, nor to the bare name.
    QVERIFY(QDir(tmp.path() + QStringLiteral("/mine")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/Vrd-Monitor_MultiStart")));

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

QTEST_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
