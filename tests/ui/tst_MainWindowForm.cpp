/*
 * Builds the generated main window form on a fresh QMainWindow in nearly every test slot and
 * compares the finished widgets with the expected values written here. setupUi() does the work: it
 * creates the children, sets the properties and fills in the texts, so the slots read plain widget
 * state and need no program logic. The window owns the widgets and the Ui struct only points at
 * them, so both are locals that live and die together. The slots share no fixture. What can cross
 * from one to another is the process-wide translator that the last two tests install, and both
 * take it out again before they end.
 */
#include "QPaintLabel.h"
#include "ui_VRDmonitor.h"

#include <QMainWindow>
#include <QTranslator>
#include <QtTest>

// The main window form on a plain window, offscreen: object names, sizes,
// texts, styles, and the English translation built beside the program.
class tst_MainWindowForm : public QObject
{
    Q_OBJECT

private:
    template <class T>
    T *Find(QMainWindow &w, const char *name)
    {
        T *child = w.findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qWarning("no %s", name);
        return child;
    }

    // Returns the path without the ".qm" suffix, which QTranslator::load() adds itself: with
    // TESS_BINARY_DIR set to /b, load() is given /b/bin/Tessaline_en and finds
    // /b/bin/Tessaline_en.qm. An unset or empty variable gives an empty string, which the callers
    // take as the sign to skip.
    static QString QmBase()
    {
        const QString dir = qEnvironmentVariable("TESS_BINARY_DIR");
        return dir.isEmpty() ? QString() : dir + QStringLiteral("/bin/Tessaline_en");
    }

private slots:
    void windowAndStrips()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        // The plain window had no name, so the generated code gave it the name of the form's
        // top-level object.
        QCOMPARE(w.objectName(), QStringLiteral("VRDmonitorClass"));
        QCOMPARE(w.size(), QSize(1200, 700));
        // The starting size is also the minimum, so the window can only grow from here; resizing()
        // relies on this when it tries a smaller size.
        QCOMPARE(w.minimumSize(), QSize(1200, 700));
        // QFont::family() returns the family that was asked for, not the one the system matched,
        // so this holds on a machine without the font.
        QCOMPARE(w.font().family(), QStringLiteral("Meiryo UI"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Kalvex Tessaline"));
        // An icon whose image cannot be read reports no sizes, so this checks that the picture was
        // found as well as that an icon was set.
        QVERIFY(!w.windowIcon().availableSizes().isEmpty());
        QCOMPARE(w.centralWidget(), ui.centralWidget);
        QCOMPARE(w.menuBar(), ui.menuBar);

        // A window that was named already keeps its name.
        QMainWindow named;
        named.setObjectName("VRDmonitor");
        Ui::VRDmonitorClass other;
        other.setupUi(&named);
        QCOMPARE(named.objectName(), QStringLiteral("VRDmonitor"));
    }

    // Each row gives an object name with its minimum and maximum size. The first string is just
    // the row's label in the test output and may be shorter than the object name, as for
    // "toolbar"; the lookup uses the name column.
    void geometriesAndLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        // This is Qt's default maximum, so M means that no upper limit applies on that axis, as 0
        // means no lower one. A row with (0, 30) and (M, 30) is free in width and fixed at 30
        // high.
        const int M = QWIDGETSIZE_MAX;
        QTest::newRow("frameKalvex") << "frameKalvex" << QSize(0, 30) << QSize(M, 30);
        QTest::newRow("toolbar") << "horizontalFrameToolBar" << QSize(0, 47) << QSize(M, 47);
        QTest::newRow("frameMessage") << "frameMessage" << QSize(0, 150) << QSize(M, 150);
        QTest::newRow("label_12") << "label_12" << QSize(103, 26) << QSize(M, M);
        QTest::newRow("comboBoxNetworkIF") << "comboBoxNetworkIF" << QSize(150, 25) << QSize(M, M);
        QTest::newRow("label_2") << "label_2" << QSize(96, 25) << QSize(400, 25);
        QTest::newRow("label_IpAddr") << "label_IpAddr" << QSize(86, 25) << QSize(400, 25);
        QTest::newRow("pushButtonSnap") << "pushButtonSnap" << QSize(0, 0) << QSize(M, 45);
        QTest::newRow("frameDeviceDetail") << "frameDeviceDetail" << QSize(0, 180) << QSize(M, M);
        QTest::newRow("plainTextEditDetailInfo") << "plainTextEditDetailInfo" << QSize(270, 110) << QSize(270, M);
        QTest::newRow("widgetDANTEImage") << "widgetDANTEImage" << QSize(850, 145) << QSize(M, M);
        QTest::newRow("widgetDANTEImage_child") << "widgetDANTEImage_child" << QSize(850, 137) << QSize(M, 137);
        QTest::newRow("tabWidgetSlaveImage") << "tabWidgetSlaveImage" << QSize(850, 150) << QSize(M, M);
        QTest::newRow("widgetPortState") << "widgetPortState" << QSize(700, 100) << QSize(700, 100);
        QTest::newRow("labelDANTENodeMode") << "labelDANTENodeMode" << QSize(122, 96) << QSize(122, 96);
        QTest::newRow("labelDANTEPrimary") << "labelDANTEPrimary" << QSize(32, 21) << QSize(32, 21);
        QTest::newRow("labelDANTESecondary") << "labelDANTESecondary" << QSize(32, 21) << QSize(32, 21);
        QTest::newRow("pushButtonBaseSetting") << "pushButtonBaseSetting" << QSize(0, 30) << QSize(M, 30);
        QTest::newRow("frameTree") << "frameTree" << QSize(280, 0) << QSize(M, M);
        QTest::newRow("treeWidget") << "treeWidget" << QSize(200, 0) << QSize(M, M);
        QTest::newRow("pushButtonClear") << "pushButtonClear" << QSize(0, 0) << QSize(60, 40);
    }

    void geometriesAndLimits()
    {
        QFETCH(QString, name);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        // The search goes through the whole widget tree and returns null for a name that is gone.
        // The check after it ends the row with that name in the message, before the pointer is
        // used.
        QWidget *widget = w.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->minimumSize(), minimum);
        QCOMPARE(widget->maximumSize(), maximum);
    }

    void fixedPositions()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        QCOMPARE(ui.label_12->geometry(), QRect(10, 2, 103, 26));
        QCOMPARE(ui.labelPortState->geometry(), QRect(0, 0, 700, 100));
        // The ports fill rows of ten, 30 pixels apart across and 20 down, counted from (10, 10).
        // Port 11 has column 0 and row 1 and sits at (10, 30); port 28 has column 7 and row 2 and
        // sits at (220, 50), just left of the 2.4 GHz label at x 250. The labels are 21 high, so
        // neighbouring rows overlap by one pixel, and both steps must change with the form.
        for (int n = 1; n <= 28; ++n) {
            QLabel *port = w.findChild<QLabel *>(QString("labelPort%1").arg(n));
            QVERIFY(port);
            QCOMPARE(port->geometry(),
                     QRect(10 + 30 * ((n - 1) % 10), 10 + 20 * ((n - 1) / 10), 26, 21));
            QCOMPARE(port->styleSheet(), QStringLiteral("background-color: none;"));
            // A label without a picture returns a null pixmap of size 0x0, so comparing the size
            // also shows that the image was loaded.
            QCOMPARE(port->pixmap(Qt::ReturnByValue).size(), QSize(26, 21));
            // A QLabel holds either a text or a pixmap; setting one clears the other.
            QVERIFY(port->text().isEmpty());
        }
        QCOMPARE(ui.labelPort24GHz->geometry(), QRect(250, 50, 38, 27));
        QCOMPARE(ui.labelPort5GHz->geometry(), QRect(290, 50, 38, 27));
        QCOMPARE(ui.labelPort5GHz->pixmap(Qt::ReturnByValue).size(), QSize(38, 27));

        // The port labels lie above the front-panel image.
        const QObjectList &stack = ui.widgetPortState->children();
        // Qt draws sibling widgets in the order of children(), so the first lies at the bottom and
        // the last on top. Moving the image label later in the form would make it cover the ports
        // before it.
        QCOMPARE(stack.first(), ui.labelPortState);
        QCOMPARE(stack.last(), ui.labelPort5GHz);

        QCOMPARE(ui.labelDantePanel->geometry(), QRect(4, -1, 676, 137));
        // The label is larger than its picture, 676x137 against 666x100, so the two sizes are
        // compared separately.
        QCOMPARE(ui.labelDantePanel->pixmap(Qt::ReturnByValue).size(), QSize(666, 100));
        QCOMPARE(ui.labelDeviceName->geometry(), QRect(35, 26, 301, 23));
        QCOMPARE(ui.labelDeviceName->font().pointSize(), 12);
        QCOMPARE(ui.labelDeviceName->indent(), 3);
        QCOMPARE(ui.labelErrosRx->geometry(), QRect(470, 94, 75, 15));
        QCOMPARE(ui.labelErrosRx->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(ui.labelMute->font().bold(), true);
        QCOMPARE(ui.labelMute->pixmap(Qt::ReturnByValue).size(), QSize(46, 16));
        QCOMPARE(ui.pushButtonClear->iconSize(), QSize(54, 25));
        QVERIFY(ui.pushButtonClear->isFlat());
        QCOMPARE(ui.labelDANTENodeMode->geometry(), QRect(690, 18, 122, 96));
        QCOMPARE(ui.labelDANTESecondary->geometry(), QRect(765, 50, 32, 21));
        QCOMPARE(ui.label->palette().color(QPalette::WindowText), QColor(180, 180, 180));

        // The two bars: our own class, sized by the form, no background.
        for (QPaintLabel *bar : {ui.labelTransmitFlows, ui.labelReceiveFlows}) {
            // The class name comes from the meta-object, so it reads "QPaintLabel" only while that
            // class has its own Q_OBJECT; otherwise the base class's name would appear. QCOMPARE
            // compares the characters of two C strings, not their addresses.
            QCOMPARE(bar->metaObject()->className(), "QPaintLabel");
            QCOMPARE(bar->size(), QSize(221, 10));
            QVERIFY(!bar->autoFillBackground());
        }
        QCOMPARE(ui.labelTransmitFlows->pos(), QPoint(120, 58));
        QCOMPARE(ui.labelReceiveFlows->pos(), QPoint(120, 88));
        QCOMPARE(ui.labelTransmitFlows->objectName(), QStringLiteral("labelTransmitFlows"));
    }

    void textsAndStyles()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        // The expected texts are the form's Japanese source texts, so this slot needs a process
        // with no translator installed. Spaces count, including the one after the colon.
        QCOMPARE(ui.label_2->text(), QStringLiteral("IPアドレス(PC) : "));
        QCOMPARE(ui.label_IpAddr->text(), QStringLiteral("123.123.123.123"));
        QCOMPARE(ui.labelNotifyHistory->text(), QStringLiteral("通知内容"));
        QCOMPARE(ui.labelNotifyHistory->font().pointSize(), 12);
        // Weights here are on Qt 5's scale, where 75 is bold and 50, expected of frameMessage
        // further down, is normal.
        QCOMPARE(ui.labelNotifyHistory->font().weight(), 75);
        QCOMPARE(ui.pushButtonAllDeleteHistory->text(), QStringLiteral("すべて削除"));
        QCOMPARE(ui.labelDeviceDetail->text(), QStringLiteral("機器詳細"));
        QCOMPARE(ui.pushButtonBaseSetting->text(), QStringLiteral("機器設定"));
        QCOMPARE(ui.pushButtonWebSetting->text(), QStringLiteral("Web GUI"));
        QCOMPARE(ui.pushButtonDANTEController->text(), QStringLiteral("Dante Controller"));
        QCOMPARE(ui.labelTree->text(), QStringLiteral("ソート順："));
        QCOMPARE(ui.labelConnectDevice->text(), QStringLiteral("接続機器"));
        QCOMPARE(ui.labelGetDateTimeTitle->text(), QStringLiteral("取得日時："));
        QCOMPARE(ui.labelDanteData->text(), QStringLiteral("0kHz  0bit  0us"));
        QCOMPARE(ui.labelTransmitFlowsMulticast->text(), QStringLiteral("6"));
        QCOMPARE(ui.tabWidgetSlaveImage->count(), 1);
        QCOMPARE(ui.tabWidgetSlaveImage->currentIndex(), 0);
        QCOMPARE(ui.tabWidgetSlaveImage->tabText(0), QStringLiteral("ポート状態"));
        QCOMPARE(ui.tabWidgetSlaveImage->tabPosition(), QTabWidget::South);
        QCOMPARE(ui.tabPortState->styleSheet(), QStringLiteral("background-color: rgb(76, 76, 76);"));

        // The style sheet is compared as a string, so a change of indentation or of a blank line
        // in the form fails here even if the table looks the same.
        QCOMPARE(ui.tableWidget->styleSheet(),
                 QStringLiteral("QTableView {\n    gridline-color: rgb(76, 76, 76);\n    background-color:rgb(48, 48, 48);\n}\n\n"
                                "QHeaderView::section {\n    background-color:rgb(128, 128, 128);\n    color:white;\n}\n\n"
                                "QHeaderView {\n    background-color:rgb(128, 128, 128);\n}\n"));
        QCOMPARE(ui.tableWidget->columnCount(), 10);
        QVERIFY(ui.tableWidget->isSortingEnabled());
        QCOMPARE(ui.tableWidget->selectionMode(), QAbstractItemView::NoSelection);
        // Shown, so that "not visible" means the header itself is hidden.
        w.show();
        QVERIFY(ui.tableWidget->isVisible());
        QVERIFY(!ui.tableWidget->verticalHeader()->isVisible());
        QVERIFY(ui.tableWidget->horizontalHeader()->isVisible());
        QCOMPARE(ui.tableWidget->horizontalHeader()->minimumSectionSize(), 35);
        QCOMPARE(ui.tableWidgetMessage->columnCount(), 2);
        QCOMPARE(ui.tableWidgetMessage->font().pointSize(), 8);
        QCOMPARE(ui.tableWidgetMessage->horizontalHeader()->defaultSectionSize(), 150);
        QCOMPARE(ui.tableWidgetMessage->verticalHeader()->defaultSectionSize(), 15);
        // isHidden() looks at the widget's own state and gives the same answer whether or not its
        // parents are shown, unlike isVisible(), which needs every ancestor visible.
        QVERIFY(ui.tableWidgetMessage->verticalHeader()->isHidden());
        QVERIFY(!ui.tableWidgetMessage->showGrid());
        QCOMPARE(ui.treeWidget->columnCount(), 2);
        QCOMPARE(ui.treeWidget->iconSize(), QSize(87, 32));
        QVERIFY(ui.treeWidget->isHeaderHidden());
        QCOMPARE(ui.treeWidget->headerItem()->text(0), QStringLiteral("1"));
        QCOMPARE(ui.pushButtonRefresh->styleSheet(), QStringLiteral("background-color: rgb(50, 50, 50);"));
        QCOMPARE(ui.pushButtonDANTEController->styleSheet(), QStringLiteral("background-color: rgb(50, 50, 50);"));
        QCOMPARE(ui.plainTextEditDetailInfo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(ui.plainTextEditDetailInfo->isReadOnly());
        QCOMPARE(ui.frameMain->palette().color(QPalette::Window), QColor(220, 220, 220));
        QVERIFY(ui.frameMain->autoFillBackground());
        QCOMPARE(ui.centralWidget->palette().color(QPalette::Window), QColor(0, 0, 0));
        QCOMPARE(ui.frameKalvex->palette().color(QPalette::Window), QColor(32, 32, 32));
        // Without a group, color() reads the one for the widget's present state, which for these
        // enabled widgets is active or inactive. The disabled colour has to be asked for by name.
        QCOMPARE(ui.frameDeviceDetail->palette().color(QPalette::Disabled, QPalette::WindowText),
                 QColor(120, 120, 120));
        QCOMPARE(ui.frameMessage->font().weight(), 50);
        QCOMPARE(ui.comboBoxNetworkIF->font().family(), QStringLiteral("Meiryo UI"));
        QCOMPARE(ui.splitter->orientation(), Qt::Horizontal);
        QCOMPARE(ui.splitter_2->orientation(), Qt::Vertical);
        QVERIFY(!ui.splitter->childrenCollapsible());
        QVERIFY(!ui.splitter_2->childrenCollapsible());
        // Splitter indexes follow the screen: 0 is the first pane of the horizontal splitter, and
        // 1 is the lower pane of the vertical one.
        QCOMPARE(ui.splitter->widget(0), ui.frameTree);
        QCOMPARE(ui.splitter_2->widget(1), ui.horizontalLayoutWidget);
    }

    void toolBar()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        // The icon column is the size of the image itself, while iconSize(), the same for all four
        // buttons, is the box it may fill. Qt does not enlarge a smaller image to that box, so the
        // 50x42 history picture keeps its size.
        struct { QPushButton *button; QSize icon; bool checkable; } rows[] = {
            {ui.pushButtonSnap, {62, 42}, false},
            {ui.pushButtonNotify, {74, 42}, true},
            {ui.pushButtonHistory, {50, 42}, true},
            {ui.pushButtonDANTE, {96, 42}, false},
        };
        for (const auto &row : rows) {
            QVERIFY(row.button->isFlat());
            QVERIFY(row.button->text().isEmpty());
            QCOMPARE(row.button->iconSize(), QSize(96, 42));
            // With no arguments, availableSizes() covers the normal mode and the off state, so an
            // extra image for the checked state would not show up here. The one-element list also
            // fails if a second size is added.
            QCOMPARE(row.button->icon().availableSizes(), QList<QSize>{row.icon});
            QCOMPARE(row.button->isCheckable(), row.checkable);
        }
        QVERIFY(!ui.pushButtonDANTE->isDefault());
        QVERIFY(!ui.pushButtonDANTE->autoDefault());

        // Tab order through the tool bar into the message list.
        QWidget *chain[] = {ui.comboBoxNetworkIF, ui.pushButtonSnap, ui.pushButtonNotify,
                            ui.pushButtonHistory, ui.pushButtonDANTE,
                            ui.pushButtonAllDeleteHistory, ui.tableWidgetMessage};
        // The seven widgets make six pairs, so i stops at 5 and i + 1 stays inside the array. Keep
        // the 7 in step with the list above.
        for (int i = 0; i + 1 < 7; ++i) {
            // The focus chain is a ring holding the window's widgets, including those that Tab
            // passes by, such as labels. The loop skips widgets whose policy lacks the Tab bit,
            // and stops on coming back to its start, so a broken order fails the comparison and
            // does not hang. It looks at the policy alone, not at whether a widget is hidden or
            // disabled.
            QWidget *next = chain[i]->nextInFocusChain();
            while (next != chain[i] && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            QCOMPARE(next, chain[i + 1]);
        }
    }

    void menus()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        const QList<QAction *> bar = ui.menuBar->actions();
        // The count is checked first because the indexes below need three entries.
        QCOMPARE(bar.size(), 3);
        QCOMPARE(bar[0]->menu(), ui.menu_File);
        QCOMPARE(bar[1]->menu(), ui.menu_Set);
        QCOMPARE(bar[2]->menu(), ui.menu_About);
        QCOMPARE(ui.menu_File->title(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(ui.menu_Set->title(), QStringLiteral("設定(&S)"));
        QCOMPARE(ui.menu_About->title(), QStringLiteral("About(&A)"));

        // Turns a menu into a list of its texts with "-" for each separator, so one comparison
        // covers wording, order and grouping.
        auto texts = [](QMenu *menu) {
            QStringList list;
            for (QAction *a : menu->actions())
                list << (a->isSeparator() ? QStringLiteral("-") : a->text());
            return list;
        };
        QCOMPARE(texts(ui.menu_File), (QStringList{"新規作成(&N)", "開く(&O)", "名前を付けて保存(&S)", "-", "終了(&X)"}));
        QCOMPARE(texts(ui.menu_Set), (QStringList{"PCのIPアドレス設定を開く(&I)", "-", "ラベル設定のインポート",
                                                  "ラベル設定のエクスポート", "-", "基本設定"}));
        QCOMPARE(texts(ui.menu_About), (QStringList{"About", "Legal"}));
        // The actions belong to the window, not to the menus that show them, and are deleted with
        // it.
        QCOMPARE(ui.actionExit->parent(), &w);
        QVERIFY(ui.actionNew->shortcut().isEmpty());
    }

    // Resizing keeps the strips' heights and the fixed surfaces; the window
    // does not shrink below its minimum.
    void resizing()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        w.show();
        // Layouts settle once the window is really shown, so heights and positions are read only
        // after this.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (const QSize &size : {QSize(1200, 700), QSize(1600, 1000)}) {
            w.resize(size);
            // Resizing may leave layout work posted as events; they are handled here so that the
            // children have their new geometry before it is read.
            QCoreApplication::processEvents();
            QCOMPARE(w.size(), size);
            QCOMPARE(ui.frameKalvex->height(), 30);
            QCOMPARE(ui.horizontalFrameToolBar->height(), 47);
            QCOMPARE(ui.frameMessage->height(), 150);
            QCOMPARE(ui.plainTextEditDetailInfo->width(), 270);
            QCOMPARE(ui.widgetPortState->size(), QSize(700, 100));
            QCOMPARE(ui.widgetDANTEImage_child->height(), 137);
            QVERIFY(ui.frameTree->width() >= 280);
            // The 1-pixel spacing between the strips shows the black beneath.
            QCOMPARE(ui.horizontalFrameToolBar->y() - ui.frameKalvex->geometry().bottom(), 2);
        }
        // The window is at 1600x1000 by now, so it does shrink, but resize() holds each axis at
        // the minimum and 800x400 ends as 1200x700.
        w.resize(800, 400);
        QCoreApplication::processEvents();
        QCOMPARE(w.size(), QSize(1200, 700));
    }

    // The Japanese text is the lookup key and must match the form's source text character for
    // character, including the "&" mnemonic and trailing spaces. A changed text in the form needs
    // its row and its translation changed as well.
    void englishTranslation_data()
    {
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");
        QTest::newRow("ip") << "IPアドレス(PC) : " << "IP address (PC) : ";
        QTest::newRow("details") << "機器詳細" << "Device details";
        QTest::newRow("tab") << "ポート状態" << "Port state";
        QTest::newRow("file") << "ファイル(&F)" << "&File";
        QTest::newRow("exit") << "終了(&X)" << "E&xit";
        QTest::newRow("settings") << "PCのIPアドレス設定を開く(&I)" << "Open the PC's &IP address settings";
        QTest::newRow("import") << "ラベル設定のインポート" << "Import label settings";
        QTest::newRow("sort") << "ソート順：" << "Sort order:";
        QTest::newRow("delete") << "すべて削除" << "Delete all";
        QTest::newRow("acquired") << "取得日時：" << "Acquired at:";
    }

    void englishTranslation()
    {
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        if (QmBase().isEmpty())
            QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
        QTranslator translator;
        QVERIFY2(translator.load(QmBase()), qPrintable(QmBase()));
        QCoreApplication::installTranslator(&translator);
        // translate() reads the source text as UTF-8. The temporary byte array lives until the end
        // of the full expression, so its pointer stays valid during the call. A lookup that finds
        // nothing returns the source text, and the comparison with the English then fails.
        QCOMPARE(QCoreApplication::translate("VRDmonitorClass", japanese.toUtf8().constData()), english);
        // The form's context only: the window class's own texts are not it.
        QCOMPARE(QCoreApplication::translate("VRDmonitor", japanese.toUtf8().constData()), japanese);
        // A failed comparison above returns before this call, but a QTranslator also removes
        // itself when destroyed, so later tests do not see it either way.
        QCoreApplication::removeTranslator(&translator);
    }

    void formInEnglish()
    {
        if (QmBase().isEmpty())
            QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
        QTranslator translator;
        QVERIFY(translator.load(QmBase()));
        // The translator has to be in place before setupUi(), which looks up the texts once while
        // it builds the form. The plain QMainWindow does not translate them again, so a later
        // installation would leave them Japanese.
        QCoreApplication::installTranslator(&translator);
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        QCOMPARE(ui.labelDeviceDetail->text(), QStringLiteral("Device details"));
        QCOMPARE(ui.labelConnectDevice->text(), QStringLiteral("Connected devices"));
        QCOMPARE(ui.tabWidgetSlaveImage->tabText(0), QStringLiteral("Port state"));
        QCOMPARE(ui.menu_Set->title(), QStringLiteral("&Settings"));
        QCOMPARE(ui.actionBasicSetting->text(), QStringLiteral("Basic settings"));
        QCOMPARE(ui.pushButtonBaseSetting->text(), QStringLiteral("Device settings"));
        // This text and the window title are the same in both languages, so they must come through
        // unchanged.
        QCOMPARE(ui.pushButtonWebSetting->text(), QStringLiteral("Web GUI"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Kalvex Tessaline"));
        // A text the file does not hold stays as it is.
        QCOMPARE(QCoreApplication::translate("VRDmonitorClass", "未翻訳のテキスト"), QStringLiteral("未翻訳のテキスト"));
        QCoreApplication::removeTranslator(&translator);
        // The font family stays that of the form.
        QCOMPARE(ui.labelDeviceDetail->font().family(), QStringLiteral("Meiryo UI"));
    }
};

// Creates the application object that widgets need and runs the slots in the order they are
// declared, pairing each with its _data slot by name. The included .moc file supplies the
// meta-object for a Q_OBJECT class defined in a .cpp file; without it the program does not link.
QTEST_MAIN(tst_MainWindowForm)
#include "tst_MainWindowForm.moc"
