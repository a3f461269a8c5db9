// What the window shows right after start, before any device is chosen: the
// panel area without design values, the bandwidth tab added, the Dante panel
// hidden, and only the menu commands that work enabled.
#include "ShellTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

class tst_StartLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void panelAreaAtStart();
    void bandwidthTabOnlyOnce();
    void menuCommands_data();
    void menuCommands();
    void cellWidgetStyle_data();
    void cellWidgetStyle();
    void exitCloses();   // last: closes the window

private:
    template <class T>
    T *Find(const char *name)
    {
        T *child = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }

    QTemporaryDir m_home;
    std::unique_ptr<VRDmonitor> m_window;
};

void tst_StartLook::initTestCase()
{
    QVERIFY(m_home.isValid());
    UseTemporaryHome(m_home.path());
    BoxCloser boxes;
    m_window = MakeWindow();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString dir = qEnvironmentVariable("TESS_BINARY_DIR") + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    m_window->grab().save(dir + QStringLiteral("/window-at-start.png"));
}

void tst_StartLook::panelAreaAtStart()
{
    auto *tabs = Find<QTabWidget>("tabWidgetSlaveImage");
    QVERIFY(tabs && tabs->isVisible());
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(1), QStringLiteral("帯域使用量"));
    QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("tabBandwidthUsage"));
    QCOMPARE(tabs->styleSheet(),
             QStringLiteral("QTabWidget::pane{border:0px} QTabBar::tab{ background:rgb(56, 56, 56); color:white; "
                            "margin-right:5px; min-height:30px; min-width:80px; padding: 5px; } "
                            "QTabBar::tab:selected{ background:rgb(76, 76, 76); color:white;}"));

    // No front panel and no port image until a device is chosen.
    QVERIFY(Find<QLabel>("labelPortState")->pixmap()->isNull());
    QVERIFY(Find<QLabel>("labelBandwidthUsage")->pixmap()->isNull());
    int shownPorts = 0;
    for (int n = 1; n <= 28; ++n) {
        for (const QString &name : {QStringLiteral("labelPort%1").arg(n), QStringLiteral("labelUsagePort%1").arg(n)}) {
            auto *label = m_window->findChild<QLabel *>(name);
            QVERIFY2(label, qPrintable(name));
            shownPorts += label->isVisibleTo(m_window.get());
        }
    }
    shownPorts += Find<QLabel>("labelPort24GHz")->isVisibleTo(m_window.get());
    shownPorts += Find<QLabel>("labelPort5GHz")->isVisibleTo(m_window.get());
    QCOMPARE(shownPorts, 0);

    // The Dante panel is hidden with its state images empty, so no design
    // value ("LOCKED", the flow counts) is ever on show.
    auto *dante = Find<QWidget>("widgetDANTEImage");
    QVERIFY(!dante->isVisible());
    QCOMPARE(dante->styleSheet(), QStringLiteral("QFrame{color:white;}"));
    for (const char *name : {"labelDANTENodeMode", "labelDANTEPrimary", "labelDANTESecondary", "labelDanteLockState"})
        QVERIFY2(Find<QLabel>(name)->pixmap()->isNull(), name);
}

void tst_StartLook::bandwidthTabOnlyOnce()
{
    auto *tabs = Find<QTabWidget>("tabWidgetSlaveImage");
    QCOMPARE(m_window->AddTabBandwidthUsage(), 0x10000001);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->currentIndex(), 0);
}

void tst_StartLook::menuCommands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("exit") << "actionExit" << true;
    // New and Open follow the adapter list (tst_NetworkIFSelection).
    for (const char *built : {"actionBasicSetting", "actionSaveAs", "actionSetIPAddress", "actionImport", "actionExport",
                              "actionAbout", "actionLegal"})
        QTest::newRow(built) << built << true;
}

// A command whose work is not built is off rather than doing nothing.
void tst_StartLook::menuCommands()
{
    QFETCH(QString, action);
    QFETCH(bool, enabled);
    auto *a = m_window->findChild<QAction *>(action);
    QVERIFY(a);
    QCOMPARE(a->isEnabled(), enabled);
}

void tst_StartLook::exitCloses()
{
    m_window->findChild<QAction *>(QStringLiteral("actionExit"))->trigger();
    QVERIFY(!m_window->isVisible());
}

void tst_StartLook::cellWidgetStyle_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("plain") << false << QColor(1, 2, 3)
                           << "QWidget {color: white;font-family: Meiryo UI; font-size : 9pt;}";
    QTest::newRow("background") << true << QColor(255, 0, 128)
                                << "QWidget {color: white;font-family: Meiryo UI; font-size : 9pt;background:rgb(255,0,128);}";
}

void tst_StartLook::cellWidgetStyle()
{
    QFETCH(bool, background);
    QFETCH(QColor, color);
    QFETCH(QString, sheet);
    QWidget cell;
    QCOMPARE(VRDmonitor::SetWidgetStyleSheet(&cell, background, color), 0);
    QCOMPARE(cell.styleSheet(), sheet);
}

QTEST_MAIN(tst_StartLook)
#include "tst_StartLook.moc"
