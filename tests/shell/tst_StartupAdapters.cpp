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
    QTest::addColumn<QString>("saved");
    QTest::newRow("saved MAC only, as older files hold it") << "mac";
    QTest::newRow("saved adapter gone") << "gone";
    QTest::newRow("saved name and MAC, the MAC shared") << "name";
}

void tst_StartupAdapters::savedAdapterReopened()
{
    QFETCH(QString, saved);
    QProcess::execute(QStringLiteral("ip"), {"link", "add", "tsb0", "type", "veth", "peer", "name", "tsb1"});
    if (saved == QLatin1String("name")) {
        // A VLAN, a bridge or a bond carries its parent's MAC; two ends with
        // one MAC stand for them (the namespace is the test's own).
        for (const char *end : {"tsb0", "tsb1"})
            QCOMPARE(QProcess::execute(QStringLiteral("ip"), {"link", "set", end, "address", "02:54:53:00:00:0b"}), 0);
    }
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsb0", "up"});
    QProcess::execute(QStringLiteral("ip"), {"link", "set", "tsb1", "up"});
    BoxCloser boxes;
    int expected = 0;
    QByteArray savedMac;
    QString savedName;
    {
        VRDmonitor first;
        auto *adapters = first.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
        QVERIFY(adapters->count() >= 2);
        int pick = adapters->count() - 1;
        if (saved == QLatin1String("name")) {
            // The later of the two ends: the MAC alone picks the other.
            const int end0 = adapters->findData(QStringLiteral("tsb0"), Qt::UserRole + 1);
            const int end1 = adapters->findData(QStringLiteral("tsb1"), Qt::UserRole + 1);
            QVERIFY(end0 >= 0 && end1 >= 0);
            pick = qMax(end0, end1);
        }
        savedMac = adapters->itemData(pick, Qt::UserRole).toByteArray();
        savedName = adapters->itemData(pick, Qt::UserRole + 1).toString();
        const QString openName = adapters->itemData(adapters->currentIndex(), Qt::UserRole + 1).toString();
        expected = saved == QLatin1String("gone") ? 0 : pick;
        QVERIFY(first.close());
        first.writeSettings();
        // The name goes beside the MAC.
        QCOMPARE(QSettings().value(QStringLiteral("NetworkIFName")).toString(), openName);
    }
    QSettings settings;
    if (saved == QLatin1String("mac")) {
        settings.setValue(QStringLiteral("NetworkIF"), savedMac);
        settings.remove(QStringLiteral("NetworkIFName"));
    } else if (saved == QLatin1String("gone")) {
        settings.setValue(QStringLiteral("NetworkIF"), QByteArray::fromHex("020000000099"));
        settings.setValue(QStringLiteral("NetworkIFName"), QStringLiteral("tsgone0"));
    } else {
        settings.setValue(QStringLiteral("NetworkIF"), savedMac);
        settings.setValue(QStringLiteral("NetworkIFName"), savedName);
    }
    settings.sync();

    VRDmonitor window;
    auto *adapters = window.findChild<QComboBox *>(QStringLiteral("comboBoxNetworkIF"));
    QCOMPARE(adapters->currentIndex(), expected);
    QCOMPARE(window.GetNetworkIFDeviceName(),
             adapters->itemData(expected, Qt::UserRole + 1).toString().toLocal8Bit());
    if (saved != QLatin1String("gone"))
        QCOMPARE(window.GetNetworkIFDeviceName(), savedName.toLocal8Bit());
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
