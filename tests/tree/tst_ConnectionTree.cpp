// The connection tree through the real window and tree widget: placement of
// every device below the reference node, the order below a node, the
// display rule, grey missing devices, the marks and counts, the marked icon,
// the selection restored after a rebuild and the bold emphasis.

#include "TreeTestSupport.h"

#include <QTreeWidgetItem>
#include <QtTest>

namespace {

const int OK = COMPARE_OK, PORT = COMPARE_PORT_UNMATCH, MODEL = COMPARE_MODEL_UNMATCH, UNKNOW = COMPARE_UNKNOW,
          LACK = COMPARE_LACK;

const QByteArray S1 = MakerMac(1), S2 = MakerMac(2), S3 = MakerMac(3), S4 = MakerMac(4), AP = MakerMac(5);
const QByteArray D1 = DanteMac(1), D2 = DanteMac(2), D3 = DanteMac(3);
const QByteArray PC = OtherMac(1), E1 = OtherMac(2);

CompareMatchInfo E(const QByteArray &parent, int port, const QByteArray &mac, int status = OK)
{
    return CompareMatchInfo(parent, port, mac, status);
}

} // namespace

Q_DECLARE_METATYPE(CompareMatchInfo)

class tst_ConnectionTree : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CModelInfo> m_model;
    std::unique_ptr<CNetworkManager> m_manager;
    std::unique_ptr<TreeTestWindow> m_window;
    QMap<QByteArray, QString> m_names;

    // The tree as text: each item by its fixture name, children in braces.
    QString Shape(QTreeWidgetItem *item)
    {
        QString s = m_names.value(item->data(0, Qt::UserRole).toByteArray(), QStringLiteral("?"));
        if (item->childCount()) {
            QStringList children;
            for (int i = 0; i < item->childCount(); ++i)
                children << Shape(item->child(i));
            s += "{" + children.join(",") + "}";
        }
        return s;
    }
    QString Shape()
    {
        QTreeWidget *tree = m_window->Tree();
        return tree->topLevelItemCount() ? Shape(tree->topLevelItem(0)) : QString();
    }
    QTreeWidgetItem *Item(const QByteArray &mac)
    {
        QTreeWidget *tree = m_window->Tree();
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toByteArray() == mac)
                return *it;
        }
        return nullptr;
    }
    void Draw(const QList<CompareMatchInfo> &list, const QByteArray &reference = S1,
              const QByteArray &restore = QByteArray())
    {
        m_manager->SetCompareMatchInfoListForTest(list);
        m_window->ProcTreeDisp(reference, list, restore);
    }
    void SetCompTarget(bool on)
    {
        QSettings settings;
        settings.setValue("BasicConfigInfo/CompTargetDevice", on);
        settings.sync();
        m_window->readSettings();
    }
    QImage IconImage(QTreeWidgetItem *item)
    {
        const QIcon icon = item->icon(0);
        return icon.availableSizes().isEmpty() ? QImage() : icon.pixmap(icon.availableSizes().first()).toImage();
    }
    QImage Marked(const QByteArray &mac, int mark)
    {
        const QIcon icon = m_window->CreateIconAbonormalDevice(mac, mark);
        return icon.pixmap(icon.availableSizes().first()).toImage();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        QSettings().clear();
        {
            // The start-up boxes: no adapter on the window's own facade, no OUI file.
            BoxAnswerer startUp;
            m_window = std::make_unique<TreeTestWindow>();
        }
        m_model = std::make_unique<CModelInfo>();
        m_manager = std::make_unique<CNetworkManager>();
        m_window->model = m_model.get();
        m_window->manager = m_manager.get();
        const QList<QPair<QByteArray, QString>> models = {
            {S1, "VRD1-16"}, {S2, "KMT420-8G"}, {S3, "KMT430-8G"}, {S4, "KMT410-8G"}, {AP, "HTQ50"},
            {D1, "Stagebox"}, {D2, "Amp"}, {D3, "Console"}};
        for (const auto &m : models)
            m_model->SetModelDataModelName(m.first, m.second);
        // A label record, so that the snapshot flag can be switched off.
        m_model->ChangeModelName(D1, "Stagebox");
        m_names = {{S1, "S1"}, {S2, "S2"}, {S3, "S3"}, {S4, "S4"}, {AP, "AP"},
                   {D1, "D1"}, {D2, "D2"}, {D3, "D3"}, {PC, "PC"}, {E1, "E1"}};
    }

    void cleanupTestCase() { m_window.reset(); }

    void init() { SetCompTarget(true); }

    // Below every node the devices without children come first, then those
    // with children, each group by port with -1 last; a device reachable twice
    // is placed where the walk reaches it first; a switch is never placed
    // below its own child; unrecognised devices are no items but counted.
    void placesEveryDeviceOnce()
    {
        Draw({E(S1, 1, PC), E(S1, 2, S2), E(S1, 3, D1), E(S1, 4, S4), E(S1, -1, D3), E(S1, 6, AP),
              E(S2, 1, S1), E(S2, 3, S3), E(S2, 2, D2), E(S3, 1, S2),
              E(S4, 1, S1), E(S4, 3, D2), E(AP, 1, S1), E(AP, -1, E1)});
        QCOMPARE(Shape(), QString("S1{D1,AP,D3,S2{D2,S3},S4}"));
        QCOMPARE(Item(S1)->text(1), QString("[6]"));
        QCOMPARE(Item(AP)->text(1), QString("[2]"));
        QCOMPARE(Item(D1)->text(1), QString());
        QCOMPARE(Item(S1)->foreground(1).color(), QColor(44, 180, 120));
        QVERIFY(m_window->Tree()->isExpanded(m_window->Tree()->model()->index(0, 0)));
    }

    void emptyTree_data()
    {
        QTest::addColumn<QByteArray>("reference");
        QTest::addColumn<QList<CompareMatchInfo>>("list");
        QTest::newRow("no reference") << QByteArray() << QList<CompareMatchInfo>{E(S1, 2, S2)};
        QTest::newRow("reference is nobody's parent") << S3 << QList<CompareMatchInfo>{E(S1, 2, S2)};
        QTest::newRow("reference is a Dante device") << D1 << QList<CompareMatchInfo>{E(D1, 1, S2)};
        QTest::newRow("empty list") << S1 << QList<CompareMatchInfo>{};
    }

    void emptyTree()
    {
        QFETCH(QByteArray, reference);
        QFETCH(QList<CompareMatchInfo>, list);
        Draw({E(S1, 2, S2)});
        QCOMPARE(m_window->Tree()->topLevelItemCount(), 1);
        Draw(list, reference);
        QCOMPARE(m_window->Tree()->topLevelItemCount(), 0);
    }

    // Missing devices: a switch is grey in both columns and counts none of
    // its missing entries; a Dante device is shown, grey and marked, only
    // while end devices take part in the comparison and its snapshot flag is
    // set.
    void missingDevices_data()
    {
        QTest::addColumn<bool>("compTarget");
        QTest::addColumn<bool>("danteFlag");
        QTest::addColumn<QString>("shape");
        QTest::newRow("comparing end devices") << true << true << "S1{S2,D1}";
        QTest::newRow("snapshot flag off") << true << false << "S1{S2}";
        QTest::newRow("not comparing end devices") << false << true << "S1{S2}";
    }

    void missingDevices()
    {
        QFETCH(bool, compTarget);
        QFETCH(bool, danteFlag);
        QFETCH(QString, shape);
        SetCompTarget(compTarget);
        if (m_model->GetSnapShotEnable(D1) != danteFlag)
            m_model->ChangeModelSnaplShotEnable(D1);
        Draw({E(S1, 2, S2, LACK), E(S1, 3, D1, LACK), E(S2, 1, S1, LACK)});
        QCOMPARE(Shape(), shape);
        QTreeWidgetItem *sw = Item(S2);
        QCOMPARE(sw->foreground(0).color(), QColor(Qt::gray));
        QCOMPARE(sw->foreground(1).color(), QColor(Qt::gray));
        QCOMPARE(sw->text(1), QString("[0]"));
        QCOMPARE(Item(S1)->text(1), QString("[0]"));
        QVERIFY(Item(S1)->foreground(0).style() == Qt::NoBrush);
        if (QTreeWidgetItem *dante = Item(D1)) {
            QCOMPARE(dante->foreground(0).color(), QColor(Qt::gray));
            QCOMPARE(IconImage(dante), Marked(D1, 1));
        }
        if (!danteFlag)
            m_model->ChangeModelSnaplShotEnable(D1);
    }

    // A node's mark comes from its direct children only: warning for a
    // Kalvex child on another port, another device or missing, information
    // for one not in the snapshot; the warning wins whatever the order. End
    // devices count only while they take part in the comparison.
    void marks_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("dante");
        QTest::addColumn<bool>("compTarget");
        QTest::addColumn<int>("mark");
        QTest::newRow("all in place") << QList<int>{OK, OK} << false << true << 0;
        QTest::newRow("one unknown") << QList<int>{OK, UNKNOW} << false << true << 2;
        QTest::newRow("unknown, then another port") << QList<int>{UNKNOW, PORT} << false << true << 1;
        QTest::newRow("another device") << QList<int>{MODEL} << false << true << 1;
        QTest::newRow("missing") << QList<int>{LACK} << false << true << 1;
        QTest::newRow("Dante unknown, compared") << QList<int>{UNKNOW} << true << true << 2;
        QTest::newRow("Dante unknown, not compared") << QList<int>{UNKNOW} << true << false << 0;
        QTest::newRow("Dante missing, not compared") << QList<int>{LACK} << true << false << 0;
    }

    void marks()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, dante);
        QFETCH(bool, compTarget);
        QFETCH(int, mark);
        SetCompTarget(compTarget);
        QList<CompareMatchInfo> list{E(S1, 2, S2)};
        const QList<QByteArray> children = dante ? QList<QByteArray>{D1, D2} : QList<QByteArray>{S3, S4};
        for (int i = 0; i < statuses.size(); ++i)
            list << E(S2, i + 3, children.at(i), statuses.at(i));
        Draw(list);
        QCOMPARE(m_window->GetAbnormalIconTypeIsAbnormalChildren(S2), mark);
        const QImage icon = IconImage(Item(S2));
        if (mark == 0)
            QCOMPARE(icon.size(), QSize(65, 32));
        else
            QCOMPARE(icon, Marked(S2, mark));
        // The difference marks only the parent, not the node above it.
        QCOMPARE(m_window->GetAbnormalIconTypeIsAbnormalChildren(S1), 0);
    }

    // The marked icon: the overlay at the left, centred, the model icon right
    // of it, the rest transparent.
    void markedIconLayout()
    {
        const QImage plain(m_window->GetModelIconPath(S2));
        const QImage warn(":/VRDmonitor/Resources/icon_tree_!.png");
        QCOMPARE(plain.size(), QSize(65, 32));
        QCOMPARE(warn.size(), QSize(24, 32));
        const QImage marked = Marked(S2, 1);
        QCOMPARE(marked.size(), QSize(91, 34));
        QCOMPARE(marked.copy(26, 0, 65, 32), plain.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(marked.copy(0, 1, 24, 32), warn.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(qAlpha(marked.pixel(25, 33)), 0);
        QCOMPARE(qAlpha(marked.pixel(0, 0)), 0);
        QCOMPARE(Marked(S2, 0).size(), QSize(67, 34));
    }

    void iconPaths_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("path");
        // The program folder's own, not one under the working folder.
        QTest::newRow("none") << QString() << QCoreApplication::applicationDirPath() + "/icon/A00_default.png";
        QTest::newRow("VRD1-8") << "VRD1-8" << ":/VRDmonitor/Resources/icon_vrd1-8_65x32.png";
        QTest::newRow("KMT430-24G") << "KMT430-24G" << ":/VRDmonitor/Resources/kmt430_24g.png";
        QTest::newRow("HTQ50") << "HTQ50" << ":/VRDmonitor/Resources/icon_htq50.png";
        QTest::newRow("other model") << "XR-9" << ":/VRDmonitor/Resources/icon_unknowndevice.png";
    }

    void iconPaths()
    {
        QFETCH(QString, model);
        QFETCH(QString, path);
        const QByteArray mac = MakerMac(0x700);
        m_model->SetModelDataModelName(mac, model);
        QCOMPARE(m_window->GetModelIconPath(mac), path);
        if (path.startsWith(':'))
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        QCOMPARE(m_window->GetModelIconPath(D1), QString(":/VRDmonitor/Resources/icon_Dante.png"));
    }

    // The selected device is selected again after a rebuild, bold and
    // underlined, and the previous emphasis goes; gone, nothing is selected.
    void selectionRestored()
    {
        const QList<CompareMatchInfo> list{E(S1, 2, S2), E(S1, 3, S3)};
        Draw(list, S1, S2);
        QTreeWidget *tree = m_window->Tree();
        QCOMPARE(tree->selectedItems().size(), 1);
        QCOMPARE(tree->selectedItems().first()->data(0, Qt::UserRole).toByteArray(), S2);
        QVERIFY(Item(S2)->font(0).bold() && Item(S2)->font(0).underline() && Item(S2)->font(1).bold());
        QVERIFY(!Item(S3)->font(0).bold());

        // The user collapses a branch; the rebuild expands it again.
        tree->collapseItem(tree->topLevelItem(0));
        Draw(list, S1, S3);
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QVERIFY(Item(S3)->font(0).bold());
        QVERIFY(!Item(S2)->font(0).bold());

        Draw({E(S1, 2, S2)}, S1, S3);
        QVERIFY(tree->selectedItems().isEmpty());
        QVERIFY(!Item(S2)->font(0).bold());
    }

    // The slot: the list comes from the manager, and the tree is drawn from
    // the node the PC hangs on.
    void networkStateSlot()
    {
        NetworkIFInfo adapter;
        adapter.name = adapter.deviceName = "eth9";
        adapter.macAddress = PC;
        adapter.flags = 1;
        m_window->SetNetworkIFComboBox({adapter});
        m_window->ProcUpdateNetworkIF(0, PC);
        m_manager->SetCompareMatchInfoListForTest({E(S2, 1, S1), E(S2, 4, PC), E(S1, 2, S2), E(S1, 5, S3)});
        m_window->updateNetworkState();
        QCOMPARE(Shape(), QString("S2{S1{S3}}"));
        m_manager->SetCompareMatchInfoListForTest({});
        m_window->updateNetworkState();
        QCOMPARE(Shape(), QString());
    }
};

QTEST_MAIN(tst_ConnectionTree)
#include "tst_ConnectionTree.moc"
