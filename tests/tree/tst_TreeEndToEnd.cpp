// The whole window against the switch emulator, as root, on Xvfb: the test
// process lives in a network namespace whose only adapter faces the
// emulated network (a VRD1-16 with a KMT420-8G, a KMT430-8G and an HTQ50
// access point behind it; three end devices and another maker model on the
// KMT420). The tree fills within two search periods, the end devices count
// after their second sighting, a muted switch goes (or turns grey with a
// snapshot holding it) and comes back; the reference node changed, each
// switch and an end device selected and labels edited; adapters added,
// chosen and removed while it runs. Saves screenshots of the tree, of the
// window and of a selection in Japanese and English.

#include "CSnapshot.h"
#include "TestSkip.h"
#include "WindowRig.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTranslator>

namespace {

// The basic settings of the run: a search every 2 s, a switch lost after 2
// silent cycles.
constexpr int kPeriodMs = 2000;
constexpr int kLossCycles = 2;
// The adapter poll and the reaction to it.
constexpr int kAdapterChangeMs = 2500;

QByteArray Sw(int i) { return MakerMac(i); }
QString Text(const QByteArray &mac) { return MacBytesToText(mac); }

const QString kQuestion = QString::fromUtf8(
    "ネットワークインターフェースを変更すると、探索をやり直します。ネットワークインターフェースを変更してもよろしいですか？");
const QString kNoAdapter = QString::fromUtf8("PCにネットワークインターフェースがありません。");

} // namespace

class tst_TreeEndToEnd : public QObject
{
    Q_OBJECT

private:
    WindowRig m_rig{QStringLiteral("tre")};
    NetnsVethPair &m_pair = m_rig.pair;
    std::unique_ptr<BoxAnswerer> &m_boxes = m_rig.boxes;
    std::unique_ptr<VRDmonitor> &m_window = m_rig.window;
    QString m_fullCount;   // the KMT420's count with its end devices

    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    QTreeWidget *Tree() { return m_rig.Tree(); }
    QComboBox *Combo() { return W<QComboBox>("comboBoxNetworkIF"); }

    QString Name(const QByteArray &mac)
    {
        for (int i = 1; i <= 5; ++i) {
            if (mac == Sw(i))
                return QStringList{"VRD", "K420", "K430", "AP", "KMX"}.at(i - 1);
        }
        return "?";
    }
    QString Shape(QTreeWidgetItem *item)
    {
        QString s = Name(item->data(0, Qt::UserRole).toByteArray());
        if (item->childCount()) {
            QStringList children;
            for (int i = 0; i < item->childCount(); ++i)
                children << Shape(item->child(i));
            s += "{" + children.join(",") + "}";
        }
        return s;
    }
    QString Shape() { return Tree()->topLevelItemCount() ? Shape(Tree()->topLevelItem(0)) : QString(); }
    QTreeWidgetItem *Item(const QByteArray &mac) { return m_rig.Item(mac); }
    QString Count(const QByteArray &mac)
    {
        QTreeWidgetItem *item = Item(mac);
        return item ? item->text(1) : QString();
    }
    template <class Condition>
    bool WaitFor(Condition condition, int timeoutMs, qint64 *took = nullptr)
    {
        return WaitInEventLoop(condition, timeoutMs, took);
    }
    void Save(QWidget *widget, const QString &name) { QVERIFY2(!WindowRig::Save(widget, name).isEmpty(), qPrintable(name)); }
    template <class T> T *W(const char *name) { return m_rig.W<T>(name); }
    QString Detail() { return W<QPlainTextEdit>("plainTextEditDetailInfo")->toPlainText(); }
    bool Shown(const char *name) { return !W<QWidget>(name)->isHidden(); }
    // A user's click on the device's item in the tree.
    void ClickItem(const QByteArray &mac) { QVERIFY2(m_rig.ClickItem(mac), qPrintable(Text(mac))); }
    // A user's edit of a table cell: open the editor, type, Return (the
    // delegate commits once the event loop runs).
    void EditCell(QTableWidget *table, int row, int column, const QString &text)
    {
        QTableWidgetItem *item = table->item(row, column);
        QVERIFY(item);
        table->setCurrentItem(item);
        table->editItem(item);
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : table->viewport()->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                editor = e;
        }
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    int TableRow(QTableWidget *table, const QByteArray &mac)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 9) && table->item(r, 9)->text() == Text(mac))
                return r;
        }
        return -1;
    }

    // The whole emulated network, reported as it is cabled.
    void BuildNetwork()
    {
        Emu("switches 5");
        const char *models[] = {"VRD1-16", "KMT420-8G", "KMT430-8G", "HTQ50", "KMX-1"};
        const int ports[] = {16, 8, 8, 2, 2};
        for (int i = 1; i <= 5; ++i) {
            Emu(QString("mac %1 %2").arg(i).arg(Text(Sw(i))));
            Emu(QString("model %1 %2").arg(i).arg(models[i - 1]));
            Emu(QString("name %1 stage-%2").arg(i).arg(i));
            Emu(QString("ports %1 %2").arg(i).arg(ports[i - 1]));
            Emu(QString("param %1 0x0103 0 0 text S%2").arg(i).arg(1000 + i));
            for (int p = 1; p <= ports[i - 1]; ++p)
                Emu(QString("param %1 0x0206 %2 * int 0").arg(i).arg(p));
        }
        Emu(QString("neighbour 1 1 %1").arg(Text(m_pair.HostMac())));
        Emu(QString("neighbour 1 2 %1").arg(Text(Sw(2))));
        Emu(QString("neighbour 1 3 %1").arg(Text(Sw(3))));
        Emu(QString("neighbour 2 1 %1").arg(Text(Sw(1))));
        Emu(QString("neighbour 3 1 %1").arg(Text(Sw(1))));
        Emu(QString("neighbour 3 5 %1").arg(Text(Sw(4))));
        Emu(QString("neighbour 4 1 %1").arg(Text(Sw(3))));
        // Another of the maker's models on port 6 of the KMT420, an end
        // device of the tree: it reports no neighbours of its own.
        Emu(QString("neighbour 2 6 %1").arg(Text(Sw(5))));
        // Three end devices learned on port 4 of the KMT420, linked at 1 Gbit/s.
        Emu("param 2 0x0206 4 * int 6");
        Emu("mactable 2 4 3");
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QString error;
        QVERIFY2(m_rig.Start(&error), qPrintable(error));
        BuildNetwork();
        m_rig.OpenWindow({{"MoniTimeIntSlave", kPeriodMs / 1000}, {"MoniNumTimeLossDetectSlave", kLossCycles}});
    }

    void cleanupTestCase()
    {
        m_rig.Stop();
        NetnsVethPair::RunIp({"link", "del", "tre2a"});
    }

    // Every switch under its parent and on its port within two search
    // periods; the end devices count only after their second sighting.
    void treeFillsFromTheSearch()
    {
        qint64 took = 0;
        QVERIFY2(WaitFor([&] { return Shape() == "VRD{K420{KMX},K430{AP}}"; }, 2 * kPeriodMs * kSlack + 500, &took),
                 qPrintable(Shape()));
        qInfo("tree complete after %lld ms", took);
        QCOMPARE(Combo()->count(), 1);
        QCOMPARE(Combo()->currentText(), m_pair.HostInterface());
        QCOMPARE(m_window->GetNetworkIFDeviceName(), m_pair.HostInterface().toLatin1());

        // The ports: the parent's entry of each device.
        QList<CompareMatchInfo> list;
        m_window->GetNetworkManager()->GetNetworkTreeInfo(list);
        QMap<QString, int> ports;
        for (const CompareMatchInfo &e : qAsConst(list)) {
            if (Name(e.GetParentMacAddr()) != "?" && Name(e.GetMacAddr()) != "?")
                ports[Name(e.GetParentMacAddr()) + ">" + Name(e.GetMacAddr())] = e.GetPort();
        }
        QCOMPARE(ports.value("VRD>K420"), 2);
        QCOMPARE(ports.value("VRD>K430"), 3);
        QCOMPARE(ports.value("K430>AP"), 5);

        // The end devices: not at the first read of the port table (at
        // once when the switch is found), at the second one 3 s later.
        const QString before = Count(Sw(2));
        const int entries = before.mid(1, before.size() - 2).toInt();
        m_fullCount = QString("[%1]").arg(entries + 3);
        qint64 endDevices = 0;
        QVERIFY2(WaitFor([&] { return Count(Sw(2)) == m_fullCount; }, 12000 * kSlack, &endDevices),
                 qPrintable(before + " " + Count(Sw(2))));
        QVERIFY2(took + endDevices > 2000, qPrintable(QString::number(took + endDevices)));
        qInfo("end devices counted after %lld ms (%s -> %s)", took + endDevices, qPrintable(before),
              qPrintable(m_fullCount));
        Save(Tree(), "tree-emulator.png");
    }

    // A switch that stops answering goes after the loss count; answering
    // again, it comes back.
    void mutedSwitchGoesAndComesBack()
    {
        Emu("fault 2 silent");
        QVERIFY(Item(Sw(2)));
        qint64 took = 0;
        QVERIFY2(WaitFor([&] { return !Item(Sw(2)); }, (kLossCycles + 2) * kPeriodMs * kSlack, &took),
                 qPrintable(Shape()));
        qInfo("muted switch gone after %lld ms", took);
        QVERIFY2(took >= (kLossCycles - 1) * kPeriodMs, qPrintable(QString::number(took)));
        QCOMPARE(Shape(), QString("VRD{K430{AP}}"));
        Emu("fault 2 none");
        QVERIFY2(WaitFor([&] { return Shape() == "VRD{K420{KMX},K430{AP}}"; }, 2 * kPeriodMs * kSlack + 500),
                 qPrintable(Shape()));
    }

    // With a snapshot that holds it, the muted switch stays as missing:
    // grey in both columns, and its parent carries the warning mark.
    void mutedSwitchInSnapshotTurnsGrey()
    {
        QVERIFY(WaitFor([&] { return Count(Sw(2)) == m_fullCount; }, 12000 * kSlack));
        QCOMPARE(m_window->GetSnapshot()->NotifyNetworkSnapshotSave(false), 0);
        QVERIFY(QFile::exists(CSnapshot::GetSnapshotFilePath()));
        Emu("fault 2 silent");
        QVERIFY2(WaitFor([&] { return Item(Sw(2)) && Item(Sw(2))->foreground(0).color() == QColor(Qt::gray); },
                         (kLossCycles + 2) * kPeriodMs * kSlack),
                 qPrintable(Shape()));
        QTreeWidgetItem *sw = Item(Sw(2));
        QCOMPARE(sw->foreground(1).color(), QColor(Qt::gray));
        QCOMPARE(sw->text(1), QString("[0]"));
        QCOMPARE(Item(Sw(1))->icon(0).availableSizes().value(0), QSize(91, 34));
        Save(Tree(), "tree-emulator-missing.png");

        Emu("fault 2 none");
        QVERIFY2(WaitFor([&] { return Item(Sw(2)) && Item(Sw(2))->foreground(0).style() == Qt::NoBrush; },
                         2 * kPeriodMs * kSlack + 500),
                 qPrintable(Shape()));
        QCOMPARE(Item(Sw(1))->icon(0).availableSizes().value(0), QSize(65, 32));
    }

    // The reference node changed, each switch and the access point
    // selected, an end device's and a switch's label edited; the window
    // saved with the KMT420 selected.
    void selectionAndLabels()
    {
        QComboBox *reference = W<QComboBox>("comboBoxReferenceNode");
        QVERIFY2(WaitFor([&] { return reference->count() == 3; }, 2 * kPeriodMs * kSlack), qPrintable(Shape()));
        QCOMPARE(reference->currentData().toByteArray(), Sw(1));   // the switch the PC hangs on
        reference->setCurrentIndex(reference->findData(Sw(3)));
        QCOMPARE(Shape(), QString("K430{AP,VRD{K420{KMX}}}"));
        // Kept through the next searches.
        QTest::qWait(kPeriodMs + 500);
        QCOMPARE(Shape(), QString("K430{AP,VRD{K420{KMX}}}"));
        reference->setCurrentIndex(reference->findData(Sw(1)));
        QCOMPARE(Shape(), QString("VRD{K420{KMX},K430{AP}}"));

        struct Expect
        {
            int sw;
            bool web;
            const char *serial;
        };
        for (const Expect &e : {Expect{1, true, "S1001"}, Expect{3, true, "S1003"}, Expect{4, true, "S1004"},
                                Expect{2, false, "S1002"}}) {
            ClickItem(Sw(e.sw));
            QVERIFY2(WaitFor([&] { return Detail().contains(QString::fromUtf8("シリアル番号：") + e.serial); },
                             5000 * kSlack),
                     qPrintable(Detail()));
            QVERIFY(Detail().startsWith(QString::fromUtf8("ラベル：")));
            QVERIFY(Detail().contains(QString::fromUtf8("MACアドレス：") + Text(Sw(e.sw))));
            QVERIFY(Shown("pushButtonBaseSetting"));
            QCOMPARE(Shown("pushButtonWebSetting"), e.web);
            QVERIFY(Shown("tableWidget"));
        }

        // The end device: its own lines (those of another maker model) and
        // its own table, empty, not the rows of the KMT420 shown before.
        auto *table = W<QTableWidget>("tableWidget");
        QVERIFY(table->rowCount() > 0);
        ClickItem(Sw(5));
        QVERIFY2(WaitFor([&] { return Detail().contains(QString::fromUtf8("MACアドレス：") + Text(Sw(5))); },
                         5000 * kSlack),
                 qPrintable(Detail()));
        QCOMPARE(Detail().split('\n').size(), 6);
        QVERIFY(Detail().startsWith(QString::fromUtf8("ラベル：")));
        QVERIFY(Detail().endsWith(QString::fromUtf8("スナップショット機能：On")));
        QVERIFY(!Shown("pushButtonBaseSetting"));
        QVERIFY(!Shown("pushButtonWebSetting"));
        QVERIFY(!Shown("pushButtonDANTEController"));
        QVERIFY(Shown("tableWidget"));
        QCOMPARE(table->rowCount(), 0);
        ClickItem(Sw(2));

        // The KMT420's end devices: one gets a label, which stays through
        // a refill.
        const QByteArray end = QByteArray::fromHex("02ee04000001");
        QVERIFY2(WaitFor([&] { return TableRow(table, end) >= 0; }, 5000 * kSlack),
                 qPrintable(QString::number(table->rowCount())));
        EditCell(table, TableRow(table, end), 4, "Stage PC");
        QVERIFY(WaitFor([&] { return m_window->GetModelInfo()->GetModelLabel(end) == "Stage PC"; }, 2000));
        emit m_window->NotifyListUpdateRequest();
        QCOMPARE(table->item(TableRow(table, end), 4)->text(), QString("Stage PC"));

        // The switch's own label, in the tree and the reference box at once.
        EditCell(table, TableRow(table, Sw(1)), 4, "FOH");
        QVERIFY(WaitFor([&] { return m_window->GetModelInfo()->GetModelLabel(Sw(1)) == "FOH"; }, 2000));
        QCOMPARE(Item(Sw(1))->text(0), QString::fromUtf8("\u2068VRD1-16\u2069 (\u2068FOH\u2069)"));
        QCOMPARE(reference->itemText(reference->findData(Sw(1))), QString::fromUtf8("\u2068VRD1-16\u2069 (\u2068FOH\u2069)"));
        Save(m_window.get(), "selection-ja.png");
    }

    // The window with the emulated network, for people to look at, in
    // Japanese and (rebuilt with the translation) in English.
    void windowScreenshots()
    {
        Save(m_window.get(), "main-window-ja.png");
        QTranslator english;
        QVERIFY(english.load(qEnvironmentVariable("TESS_BINARY_DIR") + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(&english);
        m_rig.ReopenWindow();
        const bool filled = WaitFor([&] { return Count(Sw(2)) == m_fullCount; }, 20000 * kSlack);
        Save(m_window.get(), "main-window-en.png");
        QCoreApplication::removeTranslator(&english);
        QVERIFY2(filled, qPrintable(Shape()));
        QCOMPARE(m_window->findChild<QAction *>("actionExit")->text(), QStringLiteral("E&xit"));
    }

    // The English window with the KMT420 selected: table headers, detail
    // lines and the label kept from the Japanese run.
    void selectionInEnglish()
    {
        QTranslator english;
        QVERIFY(english.load(qEnvironmentVariable("TESS_BINARY_DIR") + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(&english);
        struct Remove { QTranslator *t; ~Remove() { QCoreApplication::removeTranslator(t); } } remove{&english};
        QVERIFY2(WaitFor([&] { return Item(Sw(2)) != nullptr; }, 2 * kPeriodMs * kSlack), qPrintable(Shape()));
        ClickItem(Sw(2));
        QVERIFY2(WaitFor([&] { return Detail().contains("Serial number: S1002"); }, 5000 * kSlack),
                 qPrintable(Detail()));
        QVERIFY(Detail().startsWith("Label: "));
        auto *table = W<QTableWidget>("tableWidget");
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Port"));
        QCOMPARE(table->horizontalHeaderItem(4)->text(), QString("Device label"));
        QVERIFY2(WaitFor([&] { return TableRow(table, QByteArray::fromHex("02ee04000001")) >= 0; }, 5000 * kSlack),
                 qPrintable(QString::number(table->rowCount())));
        QCOMPARE(table->item(TableRow(table, QByteArray::fromHex("02ee04000001")), 4)->text(), QString("Stage PC"));
        Save(m_window.get(), "selection-en.png");
    }

    // An adapter plugged in: the list grows, the chosen adapter stays and
    // the tree is kept. Picking it asks first; No keeps the old one, Yes
    // empties the tree and searches on the new one (which has no switch).
    void addedAdapterAndTheQuestion()
    {
        QVERIFY(NetnsVethPair::RunIp({"link", "add", "tre2a", "address", "02:54:00:00:02:01", "type", "veth", "peer",
                                      "name", "tre2b", "address", "02:54:00:00:02:02"}));
        QVERIFY(NetnsVethPair::RunIp({"link", "set", "tre2b", "up"}));
        QVERIFY(NetnsVethPair::RunIp({"link", "set", "tre2a", "up"}));
        qint64 took = 0;
        // Both ends of the new pair are in the test's namespace.
        QVERIFY2(WaitFor([&] { return Combo()->count() == 3; }, kAdapterChangeMs * kSlack, &took),
                 qPrintable(QString::number(Combo()->count())));
        qInfo("new adapter listed after %lld ms", took);
        QCOMPARE(Combo()->currentText(), m_pair.HostInterface());
        QCOMPARE(m_window->GetNetworkIFDeviceName(), m_pair.HostInterface().toLatin1());
        QVERIFY(Item(Sw(2)));
        QVERIFY(m_boxes->texts.filter(kQuestion).isEmpty());

        const int other = Combo()->findText("tre2a");
        QVERIFY(other >= 0);
        m_boxes->SetAnswer(QMessageBox::No);
        Combo()->setCurrentIndex(other);
        QCOMPARE(m_boxes->texts.filter(kQuestion).size(), 1);
        QCOMPARE(Combo()->currentText(), m_pair.HostInterface());
        QCOMPARE(m_window->GetNetworkIFDeviceName(), m_pair.HostInterface().toLatin1());
        QVERIFY(Item(Sw(2)));

        m_boxes->SetAnswer(QMessageBox::Yes);
        Combo()->setCurrentIndex(other);
        QCOMPARE(m_boxes->texts.filter(kQuestion).size(), 2);
        QCOMPARE(m_window->GetNetworkIFDeviceName(), QByteArray("tre2a"));
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        QTest::qWait(kPeriodMs + 500);
        QCOMPARE(Tree()->topLevelItemCount(), 0);
        m_boxes->SetAnswer(QMessageBox::Ok);
    }

    // The chosen adapter unplugged: the first active one is chosen without a
    // question and the search restarts on it. The last one unplugged: one
    // warning, whatever else changes meanwhile, and the controls disabled.
    void removedAdapters()
    {
        QVERIFY(NetnsVethPair::RunIp({"link", "del", "tre2a"}));
        QVERIFY2(WaitFor([&] { return Combo()->count() == 1; }, kAdapterChangeMs * kSlack),
                 qPrintable(QString::number(Combo()->count())));
        QCOMPARE(m_window->GetNetworkIFDeviceName(), m_pair.HostInterface().toLatin1());
        QVERIFY2(WaitFor([&] { return Shape() == "VRD{K420{KMX},K430{AP}}"; }, 2 * kPeriodMs * kSlack + 1000),
                 qPrintable(Shape()));
        QCOMPARE(m_boxes->texts.filter(kQuestion).size(), 2);

        // The box stays open a while, so that further changes arrive under it.
        m_boxes = std::make_unique<BoxAnswerer>(QMessageBox::Ok, 1500);
        m_rig.emulator.Stop();
        m_pair.Remove();
        QVERIFY2(WaitFor([&] { return m_boxes->texts.size() >= 1; }, kAdapterChangeMs * kSlack + 2000),
                 qPrintable(m_boxes->texts.join('|')));
        QTest::qWait(kAdapterChangeMs);
        QCOMPARE(m_boxes->texts, QStringList{kNoAdapter});
        QCOMPARE(m_boxes->maxOpenAtOnce, 1);
        QCOMPARE(Combo()->count(), 0);
        QCOMPARE(m_window->GetNetworkIFDeviceName(), QByteArray());
        for (const char *name : {"comboBoxNetworkIF", "pushButtonSnap", "pushButtonRefresh"})
            QVERIFY2(!m_window->findChild<QWidget *>(name)->isEnabled(), name);
        QVERIFY(!m_window->findChild<QAction *>("actionNew")->isEnabled());
        QCOMPARE(Tree()->topLevelItemCount(), 0);
    }
};

TESS_XVFB_TEST_MAIN(tst_TreeEndToEnd)

#include "tst_TreeEndToEnd.moc"
