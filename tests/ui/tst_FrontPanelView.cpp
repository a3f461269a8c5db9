// The switch front panel and the bandwidth tab through the real window, on
// test-owned stores: what a selected switch and access point show on each
// tab, the port state that arrives while a switch is selected, the tab that
// goes with an access point and comes back with a switch, and the panel
// with nothing selected.

#include "PanelImageNames.h"
#include "SelectionTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QtTest>

namespace {

const QByteArray VRD = MakerMac(1), K24 = MakerMac(2), AP = MakerMac(3), K8 = MakerMac(4), K420 = MakerMac(5),
                 OTHER = MakerMac(6), PC = OtherMac(1);
const QByteArray D1 = DanteMac(1);

ModelPortInfo Port(int n, int speed, bool loop = false, int tx = 0, int rx = 0, int recv = 0, int send = 0)
{
    return ModelPortInfo(n, speed, loop, 0, 0, tx, rx, recv, send);
}

} // namespace

class tst_FrontPanelView : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    PanelImageNames names;

    QTabWidget *Tabs() { return f.window->Widget<QTabWidget>("tabWidgetSlaveImage"); }
    QLabel *Label(const QString &name) { return f.window->findChild<QLabel *>(name); }
    QLabel *PortLabel(int n) { return Label(QString("labelPort%1").arg(n)); }
    QLabel *UsageLabel(int n) { return Label(QString("labelUsagePort%1").arg(n)); }
    QString Image(QLabel *label) { return names.Of(label); }
    // The port labels that show, as "n:image" in port order.
    QStringList Shown(QLabel *(tst_FrontPanelView::*label)(int))
    {
        QStringList out;
        for (int n = 1; n <= 28; ++n) {
            QLabel *l = (this->*label)(n);
            if (l && !l->isHidden())
                out << QString("%1:%2").arg(n).arg(Image(l));
        }
        return out;
    }
    QStringList ShownPorts() { return Shown(&tst_FrontPanelView::PortLabel); }
    QStringList ShownUsage() { return Shown(&tst_FrontPanelView::UsageLabel); }

    void Select(const QByteArray &mac)
    {
        f.Click(mac);
        QCOMPARE(f.window->GetMACAddressSelectTree(), mac);
    }
    void Loop(const QByteArray &mac, int port, bool on) { f.model->UpdateModelDataInfoLoopStatus(2, mac, port, on); }

private slots:
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K24, "KMT420-24G"}, {AP, "HTQ50"}, {K8, "KMT430-8G"}, {K420, "KMT420-8G"},
                  {OTHER, "KMX-1"}, {D1, "Stagebox"}});
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K24), Entry(VRD, 3, AP), Entry(VRD, 4, K8), Entry(VRD, 5, K420),
                   Entry(VRD, 6, OTHER), Entry(VRD, 7, D1), Entry(K24, 1, VRD), Entry(AP, 1, VRD), Entry(K8, 1, VRD),
                   Entry(K420, 1, VRD), Entry(OTHER, 1, VRD)});
        QVERIFY(f.Item(K24));
        QVERIFY(names.Count() > 100);
    }
    void cleanupTestCase() { f.Destroy(); }

    // At start the bandwidth tab is there, both panels empty, no port image.
    void startUpLook()
    {
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(Tabs()->tabText(1), QString::fromUtf8("帯域使用量"));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(f.window->GetCurrentPanelTab(), 0);
        QCOMPARE(Image(Label("labelPortState")), QString());
        QCOMPARE(Image(Label("labelBandwidthUsage")), QString());
        QVERIFY(ShownPorts().isEmpty());
        QVERIFY(ShownUsage().isEmpty());
    }

    // A KMT420-24G with a loop on port 7 shows the red upward mark there,
    // the red downward one on port 8 in the same state; a loop that arrives
    // while it is selected shows at once.
    void switchWithLoops()
    {
        f.model->SetModelPortInfo(K24, 1, 4, 0, 0);
        f.model->SetModelPortInfo(K24, 7, 6, 0, 0);
        f.model->SetModelPortInfo(K24, 8, 6, 0, 0);
        f.model->SetModelPortInfo(K24, 10, 7, 0, 0);   // abnormal speed: hidden
        Loop(K24, 7, true);
        Loop(K24, 8, true);
        Select(K24);
        QCOMPARE(Image(Label("labelPortState")), QString("panel_kmt420-24g.png"));
        QCOMPARE(ShownPorts(), (QStringList{"1:link_color_100base.png", "7:abnormal_upward.png",
                                            "8:abnormal_down.png"}));
        QCOMPARE(PortLabel(7)->geometry(), QRect(247, 23, 26, 21));
        QCOMPARE(PortLabel(8)->geometry(), QRect(247, 51, 26, 21));
        QVERIFY(Label("labelPort24GHz")->isHidden());

        // The store tells the window, which redraws the selected switch.
        Loop(K24, 1, true);
        QCOMPARE(ShownPorts(), (QStringList{"1:abnormal_upward.png", "7:abnormal_upward.png", "8:abnormal_down.png"}));
        Loop(K24, 1, false);
        f.model->SetModelPortInfoSfpSendPortStatus(K24, 1, 1);
        QCOMPARE(ShownPorts().value(0), QString("1:abnormal_up_ylw.png"));
        f.model->SetModelPortInfoSfpSendPortStatus(K24, 1, 0);
        QCOMPARE(ShownPorts().value(0), QString("1:link_color_100base.png"));
    }

    // The bandwidth tab draws the same switch with its levels; an access
    // point takes the tab away and tab 0 current, the switch brings it back
    // and is drawn on tab 0.
    void bandwidthTabGoesWithTheAccessPoint()
    {
        Select(K24);
        Tabs()->setCurrentIndex(1);
        QCOMPARE(f.window->GetCurrentPanelTab(), 1);
        QCOMPARE(Image(Label("labelBandwidthUsage")), QString("panel_kmt420-24g.png"));
        QCOMPARE(ShownUsage(), (QStringList{"1:bandwidth_up_5.png", "7:abnormal_upward.png", "8:abnormal_down.png"}));
        QCOMPARE(UsageLabel(8)->geometry(), QRect(247, 51, 26, 21));
        QVERIFY(ShownPorts().isEmpty());

        QPointer<QLabel> oldUsage = UsageLabel(1);
        f.model->SetModelPortInfo(AP, 1, 6, 0, 0);
        f.model->SetWlessApInfo(AP, WlessApInfo(false, true));
        Select(AP);
        QCOMPARE(Tabs()->count(), 1);
        QCOMPARE(Tabs()->currentIndex(), 0);
        QCOMPARE(f.window->GetCurrentPanelTab(), 0);
        QVERIFY(oldUsage.isNull());
        QVERIFY(!UsageLabel(1));
        QCOMPARE(Image(Label("labelPortState")), QString("panel_htq50.png"));
        // Only radio 2: the 5 GHz label at its row, the 2.4 GHz one hidden.
        QCOMPARE(ShownPorts(), QStringList{"1:link_color_1000base_t.png"});
        QCOMPARE(PortLabel(1)->geometry(), QRect(107, 35, 26, 21));
        QVERIFY(!Label("labelPort5GHz")->isHidden());
        QCOMPARE(Label("labelPort5GHz")->geometry(), QRect(217, 32, 38, 27));
        QVERIFY(Label("labelPort24GHz")->isHidden());
        // The radio flags stored: the whole panel again.
        f.model->SetWlessApInfo(AP, WlessApInfo(true, false));
        emit f.window->NotifyWirelessAPInfoUpdate();
        QCOMPARE(Label("labelPort24GHz")->geometry(), QRect(159, 32, 38, 27));
        QVERIFY(!Label("labelPort24GHz")->isHidden());
        QVERIFY(Label("labelPort5GHz")->isHidden());

        Select(K24);
        QCOMPARE(Tabs()->count(), 2);
        QCOMPARE(Tabs()->tabText(1), QString::fromUtf8("帯域使用量"));
        QCOMPARE(Tabs()->currentIndex(), 0);
        QVERIFY(UsageLabel(1));
        QVERIFY(UsageLabel(1)->isHidden());
        QCOMPARE(ShownPorts(), (QStringList{"1:link_color_100base.png", "7:abnormal_upward.png",
                                            "8:abnormal_down.png"}));
        QCOMPARE(Image(Label("labelPortState")), QString("panel_kmt420-24g.png"));
    }

    // A second add while the tab exists adds nothing; after the removal the
    // next add builds new labels, the panel label included.
    void addAndRemoveTheTab()
    {
        QCOMPARE(f.window->AddTabBandwidthUsage(), 0x10000001);
        QCOMPARE(Tabs()->count(), 2);
        QPointer<QLabel> panel = Label("labelBandwidthUsage");
        QCOMPARE(f.window->ClearTabBandwidthUsage(), 0);
        QCOMPARE(Tabs()->count(), 1);
        QVERIFY(panel.isNull());
        QCOMPARE(f.window->ClearTabBandwidthUsage(), 0);
        f.window->HideBandwidthUsageLabels();
        QCOMPARE(f.window->DispBandwidthUsage(K24), 0);
        QCOMPARE(f.window->AddTabBandwidthUsage(), 0);
        QCOMPARE(Tabs()->count(), 2);
        QVERIFY(Label("labelBandwidthUsage"));
        QCOMPARE(UsageLabel(28)->parentWidget()->objectName(), QString("widgetBandwidt"));
    }

    // The levels: the greater direction chooses the bar, in both facings;
    // warnings as on tab 0; a link down without a loop hides its label
    // whatever its level; ports past the model's rows or out of range are
    // not drawn.
    void bandwidthLevels()
    {
        f.window->SetBandwidthUsageImage({Port(2, 6, false, 3, 1), Port(1, 6, false, 0, 7), Port(3, 0, false, 9, 9),
                                          Port(4, 6, false, 2, 2, 0, 1), Port(5, 6, true, 5, 5), Port(0, 6),
                                          Port(29, 6)},
                                         6);
        QCOMPARE(ShownUsage(), (QStringList{"1:bandwidth_up_70.png", "2:bandwidth_down_30.png",
                                            "4:abnormal_down_ylw.png", "5:abnormal_upward.png"}));
        QCOMPARE(UsageLabel(2)->geometry(), QRect(157, 51, 26, 21));

        f.window->SetBandwidthUsageImage({Port(17, 6), Port(3, 6, true)}, 3);
        QCOMPARE(ShownUsage(), (QStringList{"3:abnormal_down_mini.png", "17:sfp_bandwidth_up_5_mini.png"}));
        QCOMPARE(UsageLabel(17)->geometry(), QRect(221, 17, 26, 21));

        f.window->SetBandwidthUsageImage({Port(25, 6, false, 10, 0), Port(3, 6, false, 10), Port(4, 6, false, 0, 10)},
                                         11);
        QCOMPARE(ShownUsage(), (QStringList{"3:bandwidth_up_100.png", "4:bandwidth_down_100.png",
                                            "25:sfp_bandwidth_100.png"}));
        QCOMPARE(UsageLabel(25)->geometry(), QRect(497, 49, 26, 21));

        // A KMT430-8G has 9 rows: its port 10 gets no place and stays hidden.
        f.window->SetBandwidthUsageImage({Port(9, 6), Port(10, 6)}, 9);
        QCOMPARE(ShownUsage(), QStringList{"9:sfp_bandwidth_5.png"});
    }

    // The same port rules on tab 0, for a switch drawn from its records.
    void portStateOfOtherModels()
    {
        f.window->SetPortStateImageSwitch({Port(18, 6), Port(17, 6), Port(16, 0), Port(15, 0, true), Port(1, 1),
                                           Port(2, 7, true), Port(3, 6, false, 0, 0, 1), Port(0, 6), Port(40, 6)},
                                          10);
        QCOMPARE(ShownPorts(), (QStringList{"3:abnormal_upward.png", "15:abnormal_upward.png",
                                            "17:sfp_color_1000base.png", "18:sfp_color_1000base.png turned"}));
        QCOMPARE(PortLabel(18)->geometry(), QRect(458, 49, 26, 21));
        QCOMPARE(PortLabel(17)->geometry(), QRect(428, 49, 26, 21));

        f.window->SetPortStateImageSwitch({Port(3, 4), Port(9, 0, true), Port(11, 6)}, 1);
        QCOMPARE(ShownPorts(), (QStringList{"3:link_color_100base_mini.png turned", "9:mmf_!_mini.png"}));
        QCOMPARE(PortLabel(3)->geometry(), QRect(366, 71, 26, 21));
        // A fibre port whose receive level is too weak while its link is
        // down shows nothing.
        f.window->SetPortStateImageSwitch({Port(9, 0, false, 0, 0, 1)}, 9);
        QVERIFY(ShownPorts().isEmpty());
        QCOMPARE(Image(PortLabel(9)), QString("sfp_!.png"));
    }

    // Past the model's rows: a KMT430-8G's port 10 is hidden and keeps its
    // place, drawn from the store.
    void portPastTheRows()
    {
        f.model->SetModelPortInfo(K8, 9, 6, 0, 0);
        f.model->SetModelPortInfo(K8, 10, 6, 0, 0);
        const QRect before = PortLabel(10)->geometry();
        Select(K8);
        QCOMPARE(ShownPorts(), QStringList{"9:sfp_color_1000base.png"});
        QCOMPARE(PortLabel(9)->geometry(), QRect(295, 49, 26, 21));
        QCOMPARE(PortLabel(10)->geometry(), before);
    }

    // Dante devices and other named models get no port images; only the
    // latter is refused.
    void devicesWithoutPorts()
    {
        f.model->SetModelPortInfo(OTHER, 1, 6, 0, 0);
        QCOMPARE(f.window->DispPortState(OTHER), 0x10000001);
        QCOMPARE(f.window->DispBandwidthUsage(OTHER), 0x10000001);
        QCOMPARE(f.window->DispPortState(D1), 0);
        QCOMPARE(f.window->DispDevicePanel(QByteArray()), 0x10000001);
        Select(OTHER);
        QVERIFY(ShownPorts().isEmpty());
        QCOMPARE(Image(Label("labelPortState")), QString());
    }

    // With nothing selected a change of tab clears that tab's panel and
    // shows no port image.
    void nothingSelected()
    {
        Select(K24);
        Tabs()->setCurrentIndex(1);
        QCOMPARE(Image(Label("labelBandwidthUsage")), QString("panel_kmt420-24g.png"));
        Tabs()->setCurrentIndex(0);
        QCOMPARE(Image(Label("labelPortState")), QString("panel_kmt420-24g.png"));
        QVERIFY(!ShownPorts().isEmpty());
        f.window->Tree()->clearSelection();
        QVERIFY(f.window->GetMACAddressSelectTree().isEmpty());
        Tabs()->setCurrentIndex(1);
        QCOMPARE(Image(Label("labelBandwidthUsage")), QString());
        QVERIFY(ShownUsage().isEmpty());
        Tabs()->setCurrentIndex(0);
        QCOMPARE(Image(Label("labelPortState")), QString());
        QVERIFY(ShownPorts().isEmpty());
    }
};

QTEST_MAIN(tst_FrontPanelView)
#include "tst_FrontPanelView.moc"
