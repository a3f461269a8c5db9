// The start-up's adapter choice, on the real device access facade in a network
// namespace of its own: with no adapter the warning box comes once and the
// window still opens; with adapters (veth ends) the saved one is opened again,
// or the first one when the saved one is not there.
#include "ShellTestSupport.h"
#include "TestSkip.h"

#include <QComboBox>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <sched.h>

namespace {
const QString kWarning = QStringLiteral("警告|PCにネットワークインターフェースがありません。");
}

class tst_StartupAdapters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noAdapterWarnsAndOpens();
    void adapterIsOffered();
    void savedAdapterReopened_data();
    void savedAdapterReopened();
    void cleanupTestCase();

private:
    QTemporaryDir m_home;
};

void tst_StartupAdapters::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
}

void tst_StartupAdapters::noAdapterWarnsAndOpens()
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

void tst_StartupAdapters::adapterIsOffered()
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

void tst_StartupAdapters::savedAdapterReopened_data()
{
    QTest::addColumn<bool>("known");
    QTest::newRow("saved adapter present") << true;
    QTest::newRow("saved adapter gone") << false;
}

void tst_StartupAdapters::savedAdapterReopened()
{
    QFETCH(bool, known);
    QProcess::execute(QStringLiteral("ip"), {"link", "add", "tsb0", "type", "veth", "peer", "name", "tsb1"});
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsb0", "up"});
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsb1", "up"});
    BoxCloser boxes;
    QByteArray lastMac;
    QByteArray lastDevice;
    int last = 0;
    {
        VRDmonitor first;
        auto *adapters = first.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
        QVERIFY(adapters->count() >= 2);
        last = adapters->count() - 1;
        lastMac = adapters->itemData(last, Qt::UserRole).toByteArray();
        lastDevice = adapters->itemData(last, Qt::UserRole + 1).toString().toLocal8Bit();
        QVERIFY(first.close());
    }
    QSettings().setValue(QStringLiteral("NetworkIF"), known ? lastMac : QByteArray::fromHex("020000000099"));

    VRDmonitor window;
    auto *adapters = window.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
    const int expected = known ? last : 0;
    QCOMPARE(adapters->currentIndex(), expected);
    QCOMPARE(window.GetNetworkIFDeviceName(),
             adapters->itemData(expected, Qt::UserRole + 1).toString().toLocal8Bit());
    if (known)
        QCOMPARE(window.GetNetworkIFDeviceName(), lastDevice);
    QByteArray mac;
    window.GetNetworkIFMacAddress(mac);
    QCOMPARE(mac, adapters->itemData(expected, Qt::UserRole).toByteArray());
    QVERIFY(window.close());
}

void tst_StartupAdapters::cleanupTestCase()
{
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tsa0"});
    QProcess::execute(QStringLiteral("ip"), {"link", "del", "tsb0"});
}

int main(int argc, char **argv)
{
    RequireRootOrSkip();
    // Before any thread exists, so that every thread of the program lives in it.
    if (unshare(CLONE_NEWNET) != 0)
        SkipWholeTest("cannot make a network namespace (unshare CLONE_NEWNET)");
    QApplication app(argc, argv);
    tst_StartupAdapters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StartupAdapters.moc"
