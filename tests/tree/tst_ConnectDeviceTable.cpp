// The connected-device table through the real window: headers, one row per
// shown entry below the selected switch, numeric port order, the VLAN text,
// colours by comparison status, the snapshot cell and the kind cell, and the
// edits of label, comment, model name and maker.

#include "SelectionTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QtTest>

Q_DECLARE_METATYPE(VlanIdInfo)

namespace {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2);
const QByteArray D1 = DanteMac(1), D2 = DanteMac(2), PC = OtherMac(1), E1 = OtherMac(2), E2 = OtherMac(3);
const QColor kRed(244, 20, 0), kBlue(0, 126, 230);

enum { Port = 0, Vlan, Snap, Kind, Label, Model, Comment, Maker, Ip, Mac };

// How many connections a signal of the object has (QObject keeps the count
// to its subclasses).
struct Receivers : QObject
{
    static int Of(const QObject *object, const char *signal)
    {
        int (QObject::*count)(const char *) const = &Receivers::receivers;
        return (object->*count)(signal);
    }
};

} // namespace

class tst_ConnectDeviceTable : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

    QTableWidget *Table() { return f.DeviceTable(); }
    int Row(const QByteArray &mac) { return f.DeviceTableRow(mac); }
    QCheckBox *SnapBox(int row)
    {
        QWidget *cell = Table()->cellWidget(row, Snap);
        return cell ? cell->findChild<QCheckBox *>("SnapshotCheckbox") : nullptr;
    }
    QStringList Column(int column)
    {
        QStringList out;
        for (int r = 0; r < Table()->rowCount(); ++r)
            out << Table()->item(r, column)->text();
        return out;
    }
    // The switch with its devices, selected.
    void Show(const QList<CompareMatchInfo> &below)
    {
        QList<CompareMatchInfo> list{Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(K420, 1, VRD)};
        list += below;
        f.Refresh(list);
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        if (f.window->GetMACAddressSelectTree() != K420)
            QFAIL("K420 not selected");
        f.window->DispConnectDeviceInfo(K420);
    }
    // A user's edit of one cell.
    void Edit(int row, int column, const QString &text) { Table()->item(row, column)->setText(text); }

private slots:
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}, {D1, "Stagebox"}, {D2, "Amp"}});
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        // Label records for the Dante devices, so that their flags can change.
        f.model->ChangeModelName(D1, "Stagebox");
        f.model->ChangeModelName(D2, "Amp");
        f.model->ChangeModelName(VRD, "VRD1-16");
    }
    void cleanupTestCase() { f.Destroy(); }
    void init() { f.SetCompTarget(true); }

    void headersAndWidths()
    {
        QStringList headers;
        for (int c = 0; c < Table()->columnCount(); ++c)
            headers << Table()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QString::fromUtf8("ポート|VLAN ID|Snapshot|種類|機器ラベル|機種名|コメント|メーカー|IPアドレス|MACアドレス")
                              .split('|'));
        // At least the given widths; wider where a header's text needs it
        // (tst_WindowLanguages measures the texts).
        QVERIFY(Table()->columnWidth(Port) >= 45);
        QCOMPARE(Table()->columnWidth(Model), 180);
    }

    // Ports sort as numbers: 10 after 9, also when the user sorts again.
    void portsSortAsNumbers()
    {
        Show({Entry(K420, 10, E1), Entry(K420, 9, E2), Entry(K420, 2, D1)});
        QCOMPARE(Column(Port), (QStringList{"1", "2", "9", "10"}));
        Table()->sortByColumn(Port, Qt::DescendingOrder);
        QCOMPARE(Column(Port), (QStringList{"10", "9", "2", "1"}));
        Table()->sortByColumn(Port, Qt::AscendingOrder);
        for (int r = 0; r < Table()->rowCount(); ++r)
            QCOMPARE(Table()->rowHeight(r), 35);
        QCOMPARE(Table()->item(Row(E1), Ip)->text(), QString("----"));
    }

    void vlanText_data()
    {
        QTest::addColumn<QList<VlanIdInfo>>("vlans");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<VlanIdInfo>{} << "...";
        QTest::newRow("untagged only") << QList<VlanIdInfo>{{10, 0}, {20, 0}} << "10,20";
        QTest::newRow("both kinds") << QList<VlanIdInfo>{{10, 0}, {20, 1}} << "10(A),20(T)";
        QTest::newRow("unknown after others") << QList<VlanIdInfo>{{10, 0}, {-1, -1}} << QString::fromUtf8("不明");
        QTest::newRow("failed read") << QList<VlanIdInfo>{{10, 1}, {-2, 0}} << QString::fromUtf8("取得失敗");
    }

    void vlanText()
    {
        QFETCH(QList<VlanIdInfo>, vlans);
        QFETCH(QString, text);
        f.model->UpdateModelVlanInfo(K420, {ModelVlanInfo(4, vlans)});
        Show({Entry(K420, 4, E1)});
        QCOMPARE(Table()->item(Row(E1), Vlan)->text(), text);
    }

    // Colours by status; an end device only while it takes part in the
    // comparison; a missing end device is listed only then.
    void coloursAndTheDisplayRule_data()
    {
        QTest::addColumn<bool>("compTarget");
        QTest::addColumn<bool>("snapshotUse");
        QTest::addColumn<QStringList>("macs");
        QTest::addColumn<QList<QColor>>("colours");
        const QColor none;
        QTest::newRow("comparing")
            << true << true << QStringList{MacBytesToText(VRD), MacBytesToText(D1), MacBytesToText(D2)}
            << QList<QColor>{kRed, kBlue, kRed};
        QTest::newRow("snapshot use off")
            << true << false << QStringList{MacBytesToText(VRD), MacBytesToText(D1)} << QList<QColor>{kRed, none};
        QTest::newRow("not comparing end devices")
            << false << true << QStringList{MacBytesToText(VRD), MacBytesToText(D1)} << QList<QColor>{kRed, none};
    }

    void coloursAndTheDisplayRule()
    {
        QFETCH(bool, compTarget);
        QFETCH(bool, snapshotUse);
        QFETCH(QStringList, macs);
        QFETCH(QList<QColor>, colours);
        f.SetCompTarget(compTarget);
        for (const QByteArray &d : {D1, D2}) {
            if (f.model->GetSnapShotEnable(d) != snapshotUse)
                f.model->ChangeModelSnaplShotEnable(d);
        }
        QList<CompareMatchInfo> list{Entry(VRD, 1, PC), Entry(VRD, 2, K420, COMPARE_PORT_UNMATCH),
                                     Entry(K420, 1, VRD, COMPARE_PORT_UNMATCH), Entry(K420, 3, D1, COMPARE_UNKNOW),
                                     Entry(K420, 5, D2, COMPARE_LACK)};
        f.Refresh(list);
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        QCOMPARE(Column(Mac), macs);
        for (int r = 0; r < macs.size(); ++r) {
            const QBrush brush = Table()->item(r, Label)->background();
            QCOMPARE(brush.style() == Qt::NoBrush ? QColor() : brush.color(), colours.at(r));
        }
        for (const QByteArray &d : {D1, D2}) {
            if (!f.model->GetSnapShotEnable(d))
                f.model->ChangeModelSnaplShotEnable(d);
        }
    }

    // A maker's device: checked and disabled, model name and maker fixed; an
    // end device: its own flag, editable. Space on the Snapshot cell toggles
    // only the latter; the old cell widgets go once control is back in the
    // event loop.
    void snapshotCell()
    {
        Show({Entry(K420, 3, D1)});
        QCheckBox *maker = SnapBox(Row(VRD));
        QVERIFY(maker && maker->isChecked() && !maker->isEnabled());
        QVERIFY(!(Table()->item(Row(VRD), Model)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(Table()->item(Row(VRD), Maker)->flags() & Qt::ItemIsEditable));
        QVERIFY(Table()->item(Row(D1), Maker)->flags() & Qt::ItemIsEditable);
        QCOMPARE(Table()->item(Row(D1), Snap)->data(Qt::UserRole + 1).toString(), QString("ON"));

        Table()->setCurrentCell(Row(VRD), Snap);
        QTest::keyClick(Table(), Qt::Key_Space);
        QVERIFY(SnapBox(Row(VRD))->isChecked());

        QPointer<QWidget> old = Table()->cellWidget(Row(D1), Snap);
        QCheckBox *box = SnapBox(Row(D1));
        QVERIFY(box->isChecked() && box->isEnabled());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!f.model->GetSnapShotEnable(D1));
        QVERIFY(old);   // still there while its click is delivered
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QVERIFY(!SnapBox(Row(D1))->isChecked());
        QCOMPARE(Table()->item(Row(D1), Snap)->data(Qt::UserRole + 1).toString(), QString("OFF"));
        // The Snapshot column sorts by its hidden key.
        Table()->sortByColumn(Snap, Qt::AscendingOrder);
        QCOMPARE(Column(Mac), (QStringList{MacBytesToText(D1), MacBytesToText(VRD)}));
        Table()->sortByColumn(Port, Qt::AscendingOrder);

        Table()->setCurrentCell(Row(D1), Snap);
        QTest::keyClick(Table(), Qt::Key_Space);
        QVERIFY(f.model->GetSnapShotEnable(D1));
        QVERIFY(SnapBox(Row(D1))->isChecked());
    }

    // A device without a model number picks its icon from the icon folder's
    // files and "others"; the choice is stored and becomes the sort key. A
    // device with a model number shows its image.
    void kindCell()
    {
        f.model->ChangeModelName(E1, "Light desk");
        // No icon folder beside the program: "others" only, chosen.
        const QString folder = QCoreApplication::applicationDirPath() + "/icon";
        QVERIFY2(!QDir(folder).exists(), qPrintable(folder));
        Show({Entry(K420, 4, E1)});
        QVERIFY(qobject_cast<QLabel *>(Table()->cellWidget(Row(VRD), Kind)));
        auto *combo = qobject_cast<QComboBox *>(Table()->cellWidget(Row(E1), Kind));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 1);
        QCOMPARE(combo->currentData().toString(), QString(":/VRDmonitor/Resources/others.png"));

        // With the folder: its files by name, then "others"; a device
        // without a stored icon starts on the default file.
        QVERIFY(QDir().mkpath(folder));
        struct Remove { QString path; ~Remove() { QDir(path).removeRecursively(); } } remove{folder};
        QImage image(65, 32, QImage::Format_ARGB32);
        image.fill(Qt::red);
        for (const char *name : {"b-light.png", "A00_default.png", "notes.txt"})
            QVERIFY(image.save(folder + "/" + name, "PNG"));
        Show({Entry(K420, 4, E1)});
        combo = qobject_cast<QComboBox *>(Table()->cellWidget(Row(E1), Kind));
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemData(1).toString(), QString("b-light.png"));
        QCOMPARE(combo->itemData(2).toString(), QString(":/VRDmonitor/Resources/others.png"));
        QCOMPARE(combo->currentData().toString(), QString("A00_default.png"));
        combo->setCurrentIndex(2);
        ModelLabelInfo label;
        f.model->GetModelLabelInfo(E1, label);
        QCOMPARE(label.GetIcon(), QString("others.png"));
        QCOMPARE(Table()->item(Row(E1), Kind)->data(Qt::UserRole + 1).toString(), QString("others.png"));
        Show({Entry(K420, 4, E1)});
        combo = qobject_cast<QComboBox *>(Table()->cellWidget(Row(E1), Kind));
        QCOMPARE(combo->currentIndex(), combo->count() - 1);
    }

    // A label over 128 characters is cut in the cell and the store and shows
    // in the tree and the reference box at once; an edit the store does not
    // keep (no label record) goes back; the comment goes to the snapshot.
    void edits()
    {
        Show({Entry(K420, 4, E2), Entry(K420, 5, D1)});
        const QString longLabel(200, QChar('x'));
        Edit(Row(VRD), Label, longLabel);
        QCOMPARE(Table()->item(Row(VRD), Label)->text(), longLabel.left(128));
        QCOMPARE(f.model->GetModelLabel(VRD), longLabel.left(128));
        QCOMPARE(f.Item(VRD)->text(0), QString::fromUtf8("\u2068VRD1-16\u2069 (\u2068%1\u2069)").arg(longLabel.left(128)));
        auto *reference = f.window->Widget<QComboBox>("comboBoxReferenceNode");
        QCOMPARE(reference->itemText(reference->findData(VRD)), f.Item(VRD)->text(0));

        Edit(Row(E2), Label, "not kept");
        QCOMPARE(Table()->item(Row(E2), Label)->text(), QString());
        Edit(Row(E2), Model, "Light desk");   // creates the record
        QCOMPARE(Table()->item(Row(E2), Model)->text(), QString("Light desk"));
        Edit(Row(E2), Maker, "Lumen");
        QCOMPARE(Table()->item(Row(E2), Maker)->text(), QString("Lumen"));
        ModelLabelInfo stored;
        f.model->GetModelLabelInfo(E2, stored);
        QCOMPARE(stored.GetModelName(), QString("Light desk"));
        QCOMPARE(stored.GetMaker(), QString("Lumen"));

        Edit(Row(D1), Comment, "stage left");
        ModelCommentInfo comment;
        f.snapshot->GetModelCommentInfo(D1, comment);
        QCOMPARE(comment.GetComment(), QString("stage left"));
        Show({Entry(K420, 5, D1)});
        QCOMPARE(Table()->item(Row(D1), Comment)->text(), QString("stage left"));
    }

    // The current cell comes back by position after a refill; the table's
    // cell change reaches the window through one connection only.
    void currentCellKeptThroughARefill()
    {
        Show({Entry(K420, 4, E1), Entry(K420, 5, D1)});
        Table()->setCurrentCell(2, Comment);
        emit f.window->NotifyListUpdateRequest();
        QCOMPARE(Table()->rowCount(), 3);
        QCOMPARE(Table()->currentRow(), 2);
        QCOMPARE(Table()->currentColumn(), int(Comment));
        QCOMPARE(Receivers::Of(Table(), SIGNAL(currentCellChanged(int,int,int,int))), 1);
    }

    // While the user types in a cell, the refreshes of the tree and of the
    // table wait (they would drop the typed text); they run once the edit
    // is stored.
    void refreshWaitsForAnOpenEditor()
    {
        Show({Entry(K420, 5, D1)});
        QTableWidgetItem *item = Table()->item(Row(D1), Label);
        Table()->setCurrentItem(item);
        Table()->editItem(item);
        QPointer<QLineEdit> editor = Table()->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(K420, 1, VRD), Entry(K420, 5, D1),
                   Entry(K420, 6, E1)});
        emit f.window->NotifyListUpdateRequest();
        QVERIFY(editor);
        QCOMPARE(Table()->rowCount(), 2);
        editor->setText("Desk");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(f.model->GetModelLabel(D1), QString("Desk"));
        QTRY_COMPARE(Table()->rowCount(), 3);
        QCOMPARE(Table()->item(Row(D1), Label)->text(), QString("Desk"));
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
    }
};

QTEST_MAIN(tst_ConnectDeviceTable)
#include "tst_ConnectDeviceTable.moc"
