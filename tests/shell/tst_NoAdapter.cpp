// The window on the real device access facade in a network namespace of its
// own: with no adapter the warning box comes once and the window still opens;
// with one adapter (a veth end) the box stays away and the adapter is offered.
#include "ShellTestSupport.h"
#include "TestSkip.h"

#include <QComboBox>
#include <QProcess>
#include <QtTest>

#include <sched.h>

namespace {
const QString kWarning = QStringLiteral("警告|PCにネットワークインターフェースがありません。");
}

class tst_NoAdapter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noAdapterWarnsAndOpens();
    void adapterIsOffered();
    void cleanupTestCase();

private:
    QTemporaryDir m_home;
};

void tst_NoAdapter::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
}

void tst_NoAdapter::noAdapterWarnsAndOpens()
{
    BoxCloser boxes;
    VRDmonitor window;   // the real facade: only the namespace's loopback is there
    QCOMPARE(boxes.Count(kWarning), 1);
    window.show();
    window.ApplyWindowGeometry();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kalvex Tessaline"));
    auto *adapters = window.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
    QCOMPARE(adapters->count(), 0);
    QVERIFY(!adapters->isEnabled());
    QVERIFY(window.GetNetworkIFDeviceName().isEmpty());
    QVERIFY(window.close());
}

void tst_NoAdapter::adapterIsOffered()
{
    // Frames sent on this end reach only its peer, inside the namespace.
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "add", "tsa0", "type", "veth", "peer", "name", "tsa1"}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsa0", "up"}), 0);
    QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsa1", "up"}), 0);
    BoxCloser boxes;
    VRDmonitor window;
    QCOMPARE(boxes.Count(kWarning), 0);
    auto *adapters = window.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
    QVERIFY(adapters->count() >= 1);
    QVERIFY(adapters->isEnabled());
    QVERIFY(!window.GetNetworkIFDeviceName().isEmpty());
    QVERIFY(window.close());
}

void tst_NoAdapter::cleanupTestCase()
{
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tsa0"});
}

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists, so that every thread of the program lives in it.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QApplication app(argc, argv);
    tst_NoAdapter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NoAdapter.moc"
