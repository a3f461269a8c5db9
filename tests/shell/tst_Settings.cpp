/*
 * Drives the main window through a temporary settings store and checks both directions: stored
 * values under BasicConfigInfo/ reach the window's getters, and the window's destructor writes
 * them back. Each test clears and fills the store before it makes a window, since later edits
 * would not reach what that window has read. One test is table-driven and looks at limits; the
 * other follows one set of values and the window geometry from a first window, through an emptied
 * store, into a second.
 */
#include "ShellTestSupport.h"

#include <QApplication>
#include <QSettings>
#include <QtTest>

class tst_Settings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void basicSettingsClamp_data();
    void basicSettingsClamp();
    void roundTrip();

private:
    // Windows write to the store when they are destroyed, so this folder has to outlive them; it
    // is a member while the windows are locals of the test functions.
    QTemporaryDir m_home;
};

void tst_Settings::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Must come before the first QSettings is made, or the tests would clear the user's own store.
    UseTemporaryHome(m_home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Kalvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Tessavo"));
}

void tst_Settings::basicSettingsClamp_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");

    // Accepted values run from 2 to 10. A value outside becomes the default 3, not the nearest
    // limit: 11 gives 3, not 10.
    QTest::newRow("slave 11") << "MoniTimeIntSlave" << QVariant(11) << 3;
    QTest::newRow("slave 1") << "MoniTimeIntSlave" << QVariant(1) << 3;
    QTest::newRow("slave text") << "MoniTimeIntSlave" << QVariant("abc") << 3;
    QTest::newRow("slave 2") << "MoniTimeIntSlave" << QVariant(2) << 2;
    QTest::newRow("slave 10") << "MoniTimeIntSlave" << QVariant(10) << 10;
    QTest::newRow("loss 0") << "MoniNumTimeLossDetectSlave" << QVariant(0) << 3;
    QTest::newRow("loss 7") << "MoniNumTimeLossDetectSlave" << QVariant(7) << 7;
    QTest::newRow("term 1799") << "MoniTimeIntTermInfo" << QVariant(1799) << 1800;
    // Just past the upper limit of 86400 the result drops to 1800, again the default and not the
    // limit.
    QTest::newRow("term 86401") << "MoniTimeIntTermInfo" << QVariant(86401) << 1800;
    QTest::newRow("term 86400") << "MoniTimeIntTermInfo" << QVariant(86400) << 86400;
    QTest::newRow("term text") << "MoniTimeIntTermInfo" << QVariant("1h") << 1800;
}

void tst_Settings::basicSettingsClamp()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    {
        QSettings settings;
        // The previous row's window wrote its settings on destruction; clearing keeps them out of
        // this row.
        settings.clear();
        settings.setValue(QStringLiteral("BasicConfigInfo/") + key, stored);
    }
    BoxCloser boxes;
    const auto owner = MakeWindow();
    VRDmonitor &window = *owner;
    int actual = 0;
    // A key without a branch of its own ends up at the term info getter, so a new key in the table
    // needs one here.
    if (key == QLatin1String("MoniTimeIntSlave"))
        actual = window.GetMoniTimeIntSlave();
    else if (key == QLatin1String("MoniNumTimeLossDetectSlave"))
        actual = window.GetMoniNumTimeLossDetectSlave();
    else
        actual = window.GetMoniTimeIntTermInfo();
    QCOMPARE(actual, expected);
}

void tst_Settings::roundTrip()
{
    {
        QSettings settings;
        settings.clear();
        // The three numbers are in range and differ from the fallbacks 3, 3 and 1800, so a
        // fallback cannot pass for a value kept.
        settings.setValue(QStringLiteral("BasicConfigInfo/MoniTimeIntSlave"), 5);
        settings.setValue(QStringLiteral("BasicConfigInfo/MoniNumTimeLossDetectSlave"), 4);
        settings.setValue(QStringLiteral("BasicConfigInfo/MoniTimeIntTermInfo"), 3600);
        settings.setValue(QStringLiteral("BasicConfigInfo/CompTargetDevice"), false);
    }
    BoxCloser boxes;
    QRect where;
    {
        const auto owner = MakeWindow();
        VRDmonitor &window = *owner;
        QCOMPARE(window.GetMoniTimeIntSlave(), 5);
        QVERIFY(!window.GetCompTargetDevice());
        window.show();
        window.ApplyWindowGeometry();
        window.move(40, 60);
        // Lets the event loop handle the move before the geometry is recorded.
        QTest::qWait(50);
        where = window.geometry();
        QVERIFY(window.frameGeometry().width() >= 1200);
        QVERIFY(window.frameGeometry().height() >= 700);
        // What was read is gone from the store: only the destructor's writing
        // can bring it back.
        QSettings().clear();
        QVERIFY(!QSettings().contains(QStringLiteral("BasicConfigInfo/MoniTimeIntSlave")));
    } // the destructor writes the settings
    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/MoniTimeIntSlave")).toInt(), 5);
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/MoniNumTimeLossDetectSlave")).toInt(), 4);
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/MoniTimeIntTermInfo")).toInt(), 3600);
    QCOMPARE(settings.value(QStringLiteral("BasicConfigInfo/CompTargetDevice")).toBool(), false);
    QVERIFY(!settings.value(QStringLiteral("geometry")).toByteArray().isEmpty());

    // Finds only what the first window's destructor stored, so equal geometry proves the saved
    // bytes were restored.
    const auto again = MakeWindow();
    again->show();
    again->ApplyWindowGeometry();
    QCOMPARE(again->geometry(), where);
}

QTEST_MAIN(tst_Settings)
#include "tst_Settings.moc"
