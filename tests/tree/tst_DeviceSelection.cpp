// The reference-node box and the device selection through the real window:
// the candidates and the node chosen on each refresh, the tree drawn from
// the user's choice, the refusal while no VRD1-series switch is on the
// network, and what a selected switch, access point, Dante device and other
// device show.

#include "ModelDataInfo.h"
#include "ModelDetailInfo.h"
#include "SelectionTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2), K430 = MakerMac(3), AP = MakerMac(4), K410 = MakerMac(5),
                 OTHER = MakerMac(6);
const QByteArray D1 = DanteMac(1), PC = OtherMac(1), E1 = OtherMac(2), E2 = OtherMac(3);
const int LACK = COMPARE_LACK;

} // namespace

class tst_DeviceSelection : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

    QComboBox *Reference() { return f.window->Widget<QComboBox>("comboBoxReferenceNode"); }
    QStringList Candidates()
    {
        QStringList out;
        for (int i = 0; i < Reference()->count(); ++i)
            out << MacBytesToText(Reference()->itemData(i).toByteArray());
        return out;
    }
    QByteArray Top()
    {
        QTreeWidget *tree = f.window->Tree();
        return tree->topLevelItemCount() ? tree->topLevelItem(0)->data(0, Qt::UserRole).toByteArray() : QByteArray();
    }
    bool Shown(const char *name) { return !f.window->Widget<QWidget>(name)->isHidden(); }
    QString Detail() { return f.window->Widget<QPlainTextEdit>("plainTextEditDetailInfo")->toPlainText(); }
    QTableWidget *Table() { return f.window->Widget<QTableWidget>("tableWidget"); }

    // The PC hangs on port 1 of the VRD1-16; a KMT420 and a KMT430 behind
    // it, an access point on the KMT430, end devices on the KMT420.
    QList<CompareMatchInfo> Network()
    {
        return {Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(VRD, 3, K430), Entry(K420, 1, VRD),
                Entry(K420, 4, E1), Entry(K420, 5, D1), Entry(K430, 1, VRD), Entry(K430, 5, AP),
                Entry(AP, 1, K430), Entry(AP, -1, E2)};
    }

private slots:
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}, {K430, "KMT430-8G"}, {AP, "HTQ50"}, {K410, "KMT410-8G"},
                  {OTHER, "KMX-1"}, {D1, "Stagebox"}});
        // The PC's adapter is the one chosen in the adapter box.
        f.UseAdapter(PC);
    }
    void cleanupTestCase() { f.Destroy(); }

    // Before any VRD1-series switch has answered, a click gives the critical
    // box and leaves nothing selected, with nothing shown for the device.
    void refusedWithoutVrd1Switch()
    {
        // The first refresh takes the node the PC hangs on.
        f.Refresh({Entry(K420, 1, PC), Entry(K420, 2, E1)});
        QCOMPARE(Top(), K420);
        BoxAnswerer boxes;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        boxes.WhileOpen([&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    title = box->windowTitle();
                    icon = box->icon();
                }
            }
        });
        f.Click(K420);
        QCOMPARE(boxes.texts, QStringList{QString::fromUtf8(
                                  "VRD1シリーズがネットワーク上にないため、機器の状態を表示できません。")});
        QCOMPARE(title, QString::fromUtf8("警告"));
        QCOMPARE(icon, QMessageBox::Critical);
        QVERIFY(f.window->Tree()->selectedItems().isEmpty());
        QVERIFY(f.window->GetMACAddressSelectTree().isEmpty());
        QVERIFY(Detail().isEmpty());
        QCOMPARE(Table()->rowCount(), 0);
        QVERIFY(!Shown("pushButtonBaseSetting"));
    }

    // The first VRD1-series answer comes while the refusal box is open, and
    // the rebuild it brings draws the clicked device again. Once the box is
    // closed nothing is selected and nothing is shown; the next click shows
    // the device and starts its refresh.
    void vrd1AnswerWhileTheRefusalIsOpen()
    {
        const QList<CompareMatchInfo> list{Entry(K420, 1, PC), Entry(K420, 2, E1)};
        f.Refresh(list);
        QVERIFY(f.manager->GetVrd1SeriesStatus() != 0);
        BoxAnswerer boxes;
        bool drawnMeanwhile = false;
        boxes.WhileOpen([&] {
            f.SeeVrd1(VRD);
            f.Refresh(list);
            drawnMeanwhile = !Detail().isEmpty() && Shown("pushButtonBaseSetting");
        });
        f.Click(K420);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(drawnMeanwhile);
        QVERIFY(f.window->Tree()->selectedItems().isEmpty());
        QVERIFY(f.window->GetSelectMACAddress().isEmpty());
        QVERIFY(Detail().isEmpty());
        QCOMPARE(Table()->rowCount(), 0);
        QVERIFY(f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty());
        QVERIFY(!Shown("pushButtonBaseSetting") && !Shown("pushButtonWebSetting"));

        // Drawn anew from the store, not left from the rebuild.
        ModelDetailInfo detail;
        detail.SetIpAddress(QStringLiteral("192.168.0.42"));
        f.model->SetModelDetailInfo(K420, detail);
        f.Click(K420);
        QCOMPARE(f.window->GetSelectMACAddress(), K420);
        QVERIFY2(Detail().contains(QStringLiteral("192.168.0.42")), qPrintable(Detail()));
        QVERIFY(Shown("pushButtonBaseSetting"));
        QCOMPARE(Table()->rowCount(), 2);   // the PC and E1
    }

    // The candidates: switches and other maker models with an entry that is
    // not missing, once each, in order of appearance; never an access point,
    // a Dante device or a switch whose entries are all missing.
    void candidatesAndTheFirstChoice()
    {
        f.SeeVrd1(VRD);
        QCOMPARE(f.manager->GetVrd1SeriesStatus(), 0);
        QList<CompareMatchInfo> list = Network();
        list << Entry(D1, 1, E1) << Entry(K410, 1, VRD, LACK) << Entry(OTHER, 1, E1);
        f.Refresh(list);
        QCOMPARE(Candidates(), (QStringList{MacBytesToText(VRD), MacBytesToText(K420), MacBytesToText(K430),
                                            MacBytesToText(OTHER)}));
        // The node chosen before (the PC's node of the last network) stays.
        QCOMPARE(Reference()->currentData().toByteArray(), K420);
        QCOMPARE(Top(), K420);
        QCOMPARE(Reference()->itemText(0), f.model->GetTreeDispName(VRD));
        Reference()->setCurrentIndex(0);
        QCOMPARE(Top(), VRD);
        // The top item: display name and the green count of present entries.
        QTreeWidgetItem *top = f.window->Tree()->topLevelItem(0);
        QVERIFY2(top->text(0).startsWith(QString::fromUtf8("\u2068VRD1-16\u2069 (")), qPrintable(top->text(0)));
        QCOMPARE(top->text(1), QString("[3]"));
        QCOMPARE(top->foreground(1).color(), QColor(44, 180, 120));
    }

    // The user's choice draws the tree from that node with nothing selected
    // and is kept by later refreshes; once it is gone the PC's node is taken
    // again; with neither, the box lists candidates but chooses none.
    void userChoiceKeptUntilItGoes()
    {
        f.Refresh(Network());
        f.Click(K420);
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        Reference()->setCurrentIndex(Candidates().indexOf(MacBytesToText(K430)));
        QCOMPARE(Top(), K430);
        QVERIFY(f.window->Tree()->selectedItems().isEmpty());
        QVERIFY(f.window->GetSelectMACAddress().isEmpty());
        QVERIFY(Detail().isEmpty());

        f.Refresh(Network());
        QCOMPARE(Reference()->currentData().toByteArray(), K430);
        QCOMPARE(Top(), K430);

        QTreeWidgetItem *before = f.window->Tree()->topLevelItem(0);
        f.window->on_comboBoxReferenceNode_currentIndexChanged(Reference()->currentIndex());
        QCOMPARE(f.window->Tree()->topLevelItem(0), before);   // the same node: nothing redrawn

        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(K420, 1, VRD)});
        QCOMPARE(Reference()->currentData().toByteArray(), VRD);
        QCOMPARE(Top(), VRD);

        f.Refresh({Entry(E1, 1, PC), Entry(K420, 1, VRD), Entry(K420, 4, E1)});
        QCOMPARE(Reference()->count(), 1);
        QCOMPARE(Reference()->currentIndex(), -1);
        QCOMPARE(f.window->Tree()->topLevelItemCount(), 0);
    }

    // What each kind of device shows, clicked one after the other so that
    // each button has to change from the device before: the buttons by
    // model, the connected devices of a switch, access point or other maker
    // model, the Dante button and no table for a Dante device.
    void selectedDeviceShowsItsButtonsAndTable()
    {
        QList<CompareMatchInfo> list = Network();
        list << Entry(VRD, 6, OTHER) << Entry(VRD, 7, K410) << Entry(K410, 1, VRD) << Entry(OTHER, 1, E1)
             << Entry(OTHER, 2, E2);
        f.Refresh(list);
        Reference()->setCurrentIndex(0);
        QCOMPARE(Top(), VRD);
        QCOMPARE(f.window->Widget<QPushButton>("pushButtonBaseSetting")->text(), QString::fromUtf8("機器設定"));
        QCOMPARE(f.window->Widget<QPushButton>("pushButtonWebSetting")->text(), QString("Web GUI"));

        const struct
        {
            const char *name;
            QByteArray mac;
            bool settings, web, dante, table;
            int rows;   // of the table, -1 when it is hidden
        } steps[] = {
            {"KMT420", K420, true, false, false, true, 3},
            {"VRD1-16", VRD, true, true, false, true, 5},
            {"KMT410", K410, true, false, false, true, 1},
            {"HTQ50", AP, true, true, false, true, 2},
            {"Dante device", D1, false, false, true, false, -1},
            {"KMT430", K430, true, true, false, true, 2},
            // Another maker model: its own devices, not the rows of the switch before.
            {"other model", OTHER, false, false, false, true, 2},
        };
        for (const auto &step : steps) {
            f.Click(step.mac);
            QCOMPARE(f.window->GetSelectMACAddress(), step.mac);
            QVERIFY2(Shown("pushButtonBaseSetting") == step.settings, step.name);
            QVERIFY2(Shown("pushButtonWebSetting") == step.web, step.name);
            QVERIFY2(Shown("pushButtonDANTEController") == step.dante, step.name);
            QVERIFY2(Shown("tableWidget") == step.table, step.name);
            QVERIFY2(Shown("widgetDANTEImage") == step.dante && Shown("tabWidgetSlaveImage") != step.dante, step.name);
            if (step.rows >= 0)
                QVERIFY2(Table()->rowCount() == step.rows, qPrintable(QString("%1: %2 rows").arg(step.name).arg(Table()->rowCount())));
            QVERIFY2(f.window->Tree()->currentItem()->font(0).underline(), step.name);
            if (step.mac == AP) {
                // The wireless devices' port "-" sorts as 0.
                QCOMPARE(Table()->item(0, 0)->text(), QString("-"));
                QCOMPARE(Table()->item(1, 0)->text(), QString("1"));
                QCOMPARE(Table()->item(0, 2)->text(), QString("----"));
            }
            if (step.mac == VRD) {
                // The PC's own adapter: no snapshot choice.
                QCOMPARE(Table()->item(0, 9)->text(), MacBytesToText(PC));
                QCOMPARE(Table()->item(0, 2)->text(), QString("----"));
                QVERIFY(!Table()->cellWidget(0, 2));
                QVERIFY(Table()->cellWidget(1, 2));
            }
            if (step.mac == OTHER)
                QCOMPARE(Table()->item(0, 9)->text(), MacBytesToText(E1));
        }
        QVERIFY(!f.Item(K420)->font(0).underline());

        // A device that is not recognised shows nothing, and no rows or time
        // of the device before.
        f.Click(K420);
        QVERIFY(Table()->rowCount() > 0);
        QVERIFY(!f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty());
        QCOMPARE(f.window->SelectTree(E1, true), 0);
        QVERIFY(Detail().isEmpty());
        QCOMPARE(Table()->rowCount(), 0);
        QVERIFY(f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty());
        QVERIFY(!Shown("pushButtonBaseSetting") && !Shown("pushButtonWebSetting"));
    }

    // Ctrl+click on the selected item empties the selection: the device
    // area goes back to its state at start (no detail, no rows, no time, no
    // action buttons, the switch panel in place of the Dante panel), and a
    // click shows the device again.
    void ctrlClickDeselects()
    {
        QList<CompareMatchInfo> list = Network();
        f.Refresh(list);
        Reference()->setCurrentIndex(0);
        QTreeWidget *tree = f.window->Tree();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
        tree->expandAll();
        auto ctrlClick = [&](const QByteArray &mac) {
            QTreeWidgetItem *item = f.Item(mac);
            QVERIFY(item);
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              tree->visualItemRect(item).center());
        };
        for (const QByteArray &mac : {VRD, D1}) {
            const QString name = MacBytesToText(mac);
            ctrlClick(mac);
            QVERIFY2(f.window->GetSelectMACAddress() == mac, qPrintable(name));
            QVERIFY2(!Detail().isEmpty(), qPrintable(name));
            QVERIFY2(Shown("pushButtonDANTEController") == (mac == D1), qPrintable(name));
            if (mac == VRD) {
                QVERIFY(Shown("pushButtonBaseSetting") && Shown("pushButtonWebSetting"));
                QVERIFY(Table()->rowCount() > 0);
                QVERIFY(!f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty());
            }

            ctrlClick(mac);
            QVERIFY2(tree->selectedItems().isEmpty(), qPrintable(name));
            QVERIFY2(f.window->GetSelectMACAddress().isEmpty(), qPrintable(name));
            QVERIFY2(Detail().isEmpty(), qPrintable(name));
            QVERIFY2(Table()->rowCount() == 0, qPrintable(name));
            QVERIFY2(f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty(), qPrintable(name));
            QVERIFY2(!Shown("pushButtonBaseSetting") && !Shown("pushButtonWebSetting")
                         && !Shown("pushButtonDANTEController"),
                     qPrintable(name));
            QVERIFY2(!Shown("widgetDANTEImage") && Shown("tabWidgetSlaveImage"), qPrintable(name));

            // Shown again by the next click.
            ctrlClick(mac);
            QVERIFY2(f.window->GetSelectMACAddress() == mac, qPrintable(name));
            QVERIFY2(!Detail().isEmpty(), qPrintable(name));
            ctrlClick(mac);
        }
        f.window->hide();
    }

    // F5 and the refresh button ask for the selected device anew: its time
    // of update moves on.
    void refreshKeys()
    {
        f.Refresh(Network());
        Reference()->setCurrentIndex(0);
        f.Click(K420);
        auto updated = [&] {
            ModelDataInfo record;
            f.model->GetModelDataInfo(K420, record);
            return record.GetUpdateTime();
        };
        QDateTime before = updated();
        QTest::qWait(5);
        QTest::keyClick(f.window.get(), Qt::Key_F5);
        QVERIFY2(updated() > before, qPrintable(updated().toString(Qt::ISODateWithMs)));
        before = updated();
        QTest::qWait(5);
        // (The button itself is disabled here: the window's own facade has no adapter.)
        f.window->on_pushButtonRefresh_clicked();
        QVERIFY(updated() > before);
    }

    // A switch shown as missing (its first entry missing) offers no action.
    void missingSwitchOffersNoButtons()
    {
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420, LACK), Entry(K420, 1, VRD, LACK)});
        Reference()->setCurrentIndex(0);
        f.Click(K420);
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        QVERIFY(!Shown("pushButtonBaseSetting"));
        QVERIFY(!Shown("pushButtonWebSetting"));
        QVERIFY(!Shown("pushButtonDANTEController"));
    }

    // The device already shown, clicked again (or restored by a rebuild), is
    // not shown anew; a rebuild without the device ends the selection.
    void sameDeviceAgainAndRebuilds()
    {
        f.Refresh(Network());
        Reference()->setCurrentIndex(0);
        f.Click(K420);
        QCOMPARE(f.window->SelectTree(K420, true), 0x10000001);
        f.Refresh(Network());
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        QCOMPARE(f.window->GetSelectMACAddress(), K420);
        QVERIFY(Detail().startsWith(QString::fromUtf8("ラベル：")));
        QCOMPARE(f.window->SelectTree(K420, true), 0x10000001);
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 3, K430), Entry(K430, 1, VRD)});
        QVERIFY(f.window->GetMACAddressSelectTree().isEmpty());
        QVERIFY(f.window->GetSelectMACAddress().isEmpty());
        QVERIFY(Detail().isEmpty());
        QCOMPARE(Table()->rowCount(), 0);
    }

    // The tree's own item-change signal (fonts and texts set while the
    // window's mutex is held) reaches no slot of the window.
    void treeItemChangeIsNoSlot()
    {
        const QMetaObject *meta = f.window->metaObject();
        QCOMPARE(meta->indexOfMethod("on_treeWidget_itemChanged(QTreeWidgetItem*,int)"), -1);
        QVERIFY(meta->indexOfMethod("on_treeWidget_itemSelectionChanged()") >= 0);
    }
};

QTEST_MAIN(tst_DeviceSelection)
#include "tst_DeviceSelection.moc"
