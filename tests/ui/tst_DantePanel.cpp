// The Dante panel through the real window, on test-owned stores whose Dante
// records the test fills: the texts and images of each field by value, the
// flow counts and bars, the default record, the reset, the refresh that
// must not cover another kind of device's panel, and the Clear button.

#include "DanteInfo.h"
#include "PanelImageNames.h"
#include "QPaintLabel.h"
#include "SelectionTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <climits>

namespace {

// Drives the Dante panel of one real window and reads back what its labels, bars and button show.
// A test selects a device in the tree, fills a DanteInfo and passes it to Store, which writes it
// to the model and emits the window's refresh signal; the small readers then give texts, image
// names and bar colours. Window and model are built once in initTestCase and shared, so what one
// test stores is still there for the next, and each test selects its own device first.
const QByteArray VRD = MakerMac(1), K24 = MakerMac(2), PC = OtherMac(1);
const QByteArray D1 = DanteMac(1), D2 = DanteMac(2);

// The image a label shows, "hidden" when the label is hidden.
const QString kHidden = QStringLiteral("hidden");

// None stands for any colour that is neither of the two bar colours, not for one particular
// background.
enum class Bar { None, Green, Yellow };

// Takes one pixel at half the height and compares it exactly, so a blended pixel at the edge of a
// bar would count as None. Test positions therefore keep some distance from the edges.
Bar BarAt(const QImage &image, int x)
{
    const QColor c = image.pixelColor(x, image.height() / 2);
    if (c == QColor(64, 212, 92))
        return Bar::Green;
    if (c == QColor(251, 215, 16))
        return Bar::Yellow;
    return Bar::None;
}

} // namespace

// Lets QList<Bar> be a test data column: Qt registers the list type by itself once its element
// type is declared. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Bar)

class tst_DantePanel : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    // Reads the images of the resource collection when the test object is built, and finds names
    // by size and pixels.
    PanelImageNames names;

    QLabel *Label(const char *name) { return f.window->Widget<QLabel>(name); }
    QString Text(const char *name) { return Label(name)->text(); }
    QString Image(const char *name) { return names.Of(Label(name)); }
    // isHidden() tells the label's own state, so a label inside a hidden panel does not count as
    // hidden. A label that shows but has no image gives an empty string, which the tests keep
    // apart from kHidden.
    QString Shown(const char *name) { return Label(name)->isHidden() ? kHidden : Image(name); }
    QWidget *DantePanel() { return f.window->Widget<QWidget>("widgetDANTEImage"); }
    QWidget *SwitchTabs() { return f.window->Widget<QWidget>("tabWidgetSlaveImage"); }
    QPushButton *ClearButton() { return f.window->Widget<QPushButton>("pushButtonClear"); }
    // Asked for at the button's icon size, which clearButton checks, because a scaled pixmap would
    // have other pixels and match no name.
    QString ClearIcon() { return names.Of(ClearButton()->icon().pixmap(QSize(54, 25))); }

    void Select(const QByteArray &mac)
    {
        f.Click(mac);
        // Makes sure the click reached the row, since what a refresh shows depends on the selected
        // device.
        QCOMPARE(f.window->GetMACAddressSelectTree(), mac);
    }
    // The record as the core stores it, and its refresh signal.
    void Store(const DanteInfo &info, const QByteArray &mac = D1)
    {
        // The record must be in the model before the signal goes out. The tests read the labels
        // right after Store without running the event loop, so they rely on the window handling
        // the signal within the emit.
        f.model->SetDanteInfo(mac, info);
        emit f.window->NotifyDANTEInfoUpdate();
    }
    // grab() paints the widget at once, so there is no need to wait for a paint event after Store.
    QImage BarImage(const char *name) { return f.window->Widget<QPaintLabel>(name)->grab().toImage(); }

private slots:
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K24, "KMT420-24G"}, {D1, "Stagebox"}, {D2, "Console"}});
        f.model->SetDanteDeviceName(D1, "Stagebox");
        f.model->SetDanteDeviceName(D2, "Console");
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        // VRD has the adapter, K24 and the two Dante devices on its ports 1 to 4; the last entry
        // is K24 seeing VRD on its port 1.
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K24), Entry(VRD, 3, D1), Entry(VRD, 4, D2), Entry(K24, 1, VRD)});
        QVERIFY(f.Item(D1));
        // Without the resource collection no image could be named, and every image check would
        // fail with an unhelpful "?".
        QVERIFY(names.Count() > 100);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    void cleanupTestCase() { f.Destroy(); }

    // A Dante device whose record has no status yet: the panel in front of
    // the switch tabs, with the look of a default record.
    void defaultRecordLook()
    {
        // The other tests store records only under D1, so D2 keeps its default record in whatever
        // order the tests run.
        Select(D2);
        QVERIFY(!DantePanel()->isHidden());
        QVERIFY(SwitchTabs()->isHidden());
        QCOMPARE(Text("labelDeviceName"), QString("Console"));
        for (const char *name : {"labelTransmitFlowsMax", "labelTransmitFlowsUnicast", "labelTransmitFlowsMulticast",
                                 "labelTransmitFlowsFree", "labelReceiveFlowsMax", "labelReceiveFlowsUnicast",
                                 "labelReceiveFlowsMulticast", "labelReceiveFlowsFree"})
            QCOMPARE(Text(name), QString("0"));
        QCOMPARE(Image("labelDanteLockState"), QString("panel_dante_icon_locked.png"));
        // A latency of 0 shows as dashes followed by two spaces, while rate and depth of 0 show as
        // numbers.
        QCOMPARE(Text("labelDanteData"), QString("0kHz  0bit  ----  "));
        QCOMPARE(Text("labelPullUpDown"), QString("----"));
        QCOMPARE(Text("labelUtilizationTx"), QString("0Kbps"));
        QCOMPARE(Text("labelUtilizationRx"), QString("0Kbps"));
        QCOMPARE(Text("labelErrosTx"), QString("0"));
        QCOMPARE(Text("labelErrosRx"), QString("0"));
        QCOMPARE(Image("labelMute"), QString("panel_dante_ind_mute_off.png"));
        QCOMPARE(Shown("labelDANTEPrimary"), kHidden);
        QCOMPARE(Shown("labelDANTESecondary"), kHidden);
        QCOMPARE(Shown("labelDANTENodeMode"), kHidden);
        // Pixel 5 lies at the left end, where the unicast part of a bar would start.
        QCOMPARE(BarAt(BarImage("labelTransmitFlows"), 5), Bar::None);
    }

    void fields_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("latency");
        // 0 to 4 select a text, from "NONE" to "-4.0%"; the rows with 5 and -1 expect dashes.
        QTest::addColumn<int>("pullUp");
        QTest::addColumn<QList<int>>("links");   // primary speed, link, secondary speed, link
        // With 0 the node image is the daisy chain; with 1 it is redundant when both links are 1
        // and single port when only the primary is. The rows with -1 and 2 expect no node image.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("pullUpText");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("secondary");
        QTest::addColumn<QString>("node");
        const QString P100 = "DANTE_port_state_100.png", P1G = "DANTE_port_state_1G.png",
                      DAISY = "Dante_node_DaisyChain.png", RED = "Dante_node_Redundant.png",
                      SINGLE = "Dante_node_SinglePort.png", H = kHidden;
        QTest::newRow("48k 24 1000, redundant")
            << 48000 << 24 << 1000 << 0 << QList<int>{1000, 1, 1000, 1} << 1 << "48kHz  24bit  1000us" << "NONE"
            << P1G << P1G << RED;
        // 44100 / 1000 is 44 in whole numbers, so the fraction is dropped and not rounded or
        // shown.
        QTest::newRow("44.1k truncates, single port")
            << 44100 << 16 << 250 << 1 << QList<int>{100, 1, -1, 0} << 1 << "44kHz  16bit  250us" << "+4.1667%"
            << P100 << H << SINGLE;
        QTest::newRow("96k, daisy chain") << 96000 << 32 << 5000 << 2 << QList<int>{1000, 1, 100, 1} << 0
                                          << "96kHz  32bit  5000us" << "+0.1%" << P1G << P100 << DAISY;
        // Separates the limits: rate and depth are unknown only below 0, latency already at 0.
        QTest::newRow("0 Hz and 0 bit shown, latency 0 not")
            << 0 << 0 << 0 << 3 << QList<int>{100, 1, 100, 0} << 1 << "0kHz  0bit  ----  " << "-0.1%" << P100 << H
            << SINGLE;
        QTest::newRow("unknown rate and depth") << -1 << -1 << 2000 << 4 << QList<int>{1000, 1, -1, 0} << -1
                                                << "----  ----  2000us" << "-4.0%" << P1G << H << H;
        QTest::newRow("negative values are unknown, not wrapped")
            << -48000 << -24 << -1000 << 5 << QList<int>{1000, 1, -1, 0} << 2 << "----  ----  ----  " << "----" << P1G
            << H << H;
        QTest::newRow("no links: nothing whatever speeds and mode say")
            << 48000 << 24 << 1000 << -1 << QList<int>{1000, 0, 1000, 0} << 0 << "48kHz  24bit  1000us" << "----" << H
            << H << H;
        // The primary label is expected to show with an empty image, which is why the column holds
        // "" here and not kHidden.
        QTest::newRow("primary 10 Mbit/s linked: shown, no image")
            << 48000 << 24 << 1000 << 0 << QList<int>{10, 1, -1, 0} << 1 << "48kHz  24bit  1000us" << "NONE" << ""
            << H << SINGLE;
        // Link value 2 counts as down just as 0 does, even with a valid speed of 1000.
        QTest::newRow("secondary down: hidden, single port")
            << 48000 << 24 << 1000 << 0 << QList<int>{1000, 1, 1000, 2} << 1 << "48kHz  24bit  1000us" << "NONE"
            << P1G << H << SINGLE;
        QTest::newRow("both down: nothing")
            << 48000 << 24 << 1000 << 0 << QList<int>{1000, 2, 1000, 2} << 1 << "48kHz  24bit  1000us" << "NONE" << H
            << H << H;
        // The node image follows the link values and not the speeds: the primary image is hidden
        // for speed -1, yet both links are 1 and the mode still shows as redundant.
        QTest::newRow("primary speed unknown, secondary linked")
            << 48000 << 24 << 1000 << 0 << QList<int>{-1, 1, 100, 1} << 1 << "48kHz  24bit  1000us" << "NONE" << H
            << P100 << RED;
    }
    void fields()
    {
        QFETCH(int, rate);
        QFETCH(int, depth);
        QFETCH(int, latency);
        QFETCH(int, pullUp);
        QFETCH(QList<int>, links);
        QFETCH(int, mode);
        Select(D1);
        DanteInfo info;
        info.SetDeviceName("Stagebox");
        info.SetSampleRate(rate);
        info.SetBitDepth(depth);
        info.SetLatency(latency);
        info.SetPullUpDown(pullUp);
        info.SetPriIfSpeed(links[0]);
        info.SetPriIfLink(links[1]);
        info.SetSecIfSpeed(links[2]);
        info.SetSecIfLink(links[3]);
        info.SetInterfaceMode(mode);
        // Show every interface image first, so that a row that hides one
        // shows that it was hidden.
        DanteInfo allUp = info;
        allUp.SetPriIfSpeed(100);
        allUp.SetPriIfLink(1);
        allUp.SetSecIfSpeed(100);
        allUp.SetSecIfLink(1);
        allUp.SetInterfaceMode(0);
        Store(allUp);
        // Confirms that the images really were showing before the row's own record is stored;
        // otherwise a row that expects kHidden could pass on what an earlier row left.
        QCOMPARE(Shown("labelDANTENodeMode"), QString("Dante_node_DaisyChain.png"));
        Store(info);
        QTEST(Text("labelDanteData"), "data");
        QTEST(Text("labelPullUpDown"), "pullUpText");
        QTEST(Shown("labelDANTEPrimary"), "primary");
        QTEST(Shown("labelDANTESecondary"), "secondary");
        QTEST(Shown("labelDANTENodeMode"), "node");
    }

    void flows_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("unicast");
        QTest::addColumn<int>("multicast");
        QTest::addColumn<QStringList>("texts");   // max, unicast, multicast, free
        QTest::addColumn<QList<int>>("x");        // pixels of the 221-pixel bar looked at
        QTest::addColumn<QList<Bar>>("bar");
        // 221 pixels / 32 flows is 6.90625 per flow. Unicast ends at 16 * 6.90625 = 110.5 and
        // multicast at 22 * 6.90625 = 151.9, so 100 is green, 120 and 145 are yellow and 155 is
        // empty. Free is 32 - 16 - 6 = 10.
        QTest::newRow("32 16 6: scale 6.90625") << 32 << 16 << 6 << QStringList{"32", "16", "6", "10"}
                                                << QList<int>{5, 100, 120, 145, 155, 219}
                                                << QList<Bar>{Bar::Green, Bar::Green, Bar::Yellow, Bar::Yellow,
                                                              Bar::None, Bar::None};
        // At 27.625 pixels per flow unicast ends at 165.75, and multicast would reach 276.25, so
        // it fills the bar up to its right end. Free would be -2 and is shown as 0.
        QTest::newRow("more in use than the maximum: no free flow") << 8 << 6 << 4 << QStringList{"8", "6", "4", "0"}
                                                                    << QList<int>{5, 170, 219}
                                                                    << QList<Bar>{Bar::Green, Bar::Yellow,
                                                                                  Bar::Yellow};
        // Negative counts are taken as 0 before the free flows are worked out, so all 8 stay free.
        QTest::newRow("negative count: 0, no bar") << 8 << -1 << -2 << QStringList{"8", "0", "0", "8"}
                                                   << QList<int>{5, 110, 219}
                                                   << QList<Bar>{Bar::None, Bar::None, Bar::None};
        // The counts are still shown, but a maximum of 0 gives no scale to draw a bar with.
        QTest::newRow("negative maximum: 0") << -5 << 2 << 1 << QStringList{"0", "2", "1", "0"} << QList<int>{5}
                                             << QList<Bar>{Bar::None};
    }
    void flows()
    {
        QFETCH(int, max);
        QFETCH(int, unicast);
        QFETCH(int, multicast);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, x);
        QFETCH(QList<Bar>, bar);
        Select(D1);
        DanteInfo info;
        info.SetTxFlowMax(max);
        info.SetTxFlowUnicast(unicast);
        info.SetTxFlowMulticast(multicast);
        // The receive side with the counts swapped, to catch crossed labels.
        info.SetRxFlowMax(max);
        info.SetRxFlowUnicast(multicast);
        info.SetRxFlowMulticast(unicast);
        Store(info);
        QCOMPARE((QStringList{Text("labelTransmitFlowsMax"), Text("labelTransmitFlowsUnicast"),
                              Text("labelTransmitFlowsMulticast"), Text("labelTransmitFlowsFree")}),
                 texts);
        // Multicast is read before unicast here because the receive counts were stored swapped;
        // the expected texts are then the same as for the transmit side.
        QCOMPARE((QStringList{Text("labelReceiveFlowsMax"), Text("labelReceiveFlowsMulticast"),
                              Text("labelReceiveFlowsUnicast"), Text("labelReceiveFlowsFree")}),
                 texts);
        const QImage image = BarImage("labelTransmitFlows");
        // The pixel positions in the rows are worked out for this width and mean nothing at
        // another one.
        QCOMPARE(image.width(), 221);
        for (int i = 0; i < x.size(); ++i)
            QVERIFY2(BarAt(image, x[i]) == bar[i], qPrintable(QString("x %1").arg(x[i])));
    }

    void utilisationAndErrors_data()
    {
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("rx");
        QTest::addColumn<int>("errors");
        QTest::addColumn<QString>("txText");
        QTest::addColumn<QString>("rxText");
        QTest::addColumn<QString>("errorText");
        // Values are bytes per second. (2^17 - 1) * 8 = 1048568 bits, and divided by 1024 that is
        // 1023 after truncation; one byte more makes 2^20 bits, where the unit changes to Mbps.
        QTest::newRow("8 bits short of 2^20, and 2^20") << (1 << 17) - 1 << (1 << 17) << 3 << "1023Kbps" << "1Mbps"
                                                        << "3";
        // 127 * 8 = 1016 bits stays below 1024 and gives 0, while 128 * 8 = 1024 gives 1.
        QTest::newRow("under 1 Kbit/s") << 127 << 128 << 0 << "0Kbps" << "1Kbps" << "0";
        // 2^28 bytes per second is 2^31 bits: past a 32-bit product.
        QTest::newRow("beyond 32-bit bits") << (1 << 28) << INT_MAX << 7 << "2048Mbps" << "16383Mbps" << "7";
        // Utilisation below 0 is shown as 0, but an error count is read as unsigned, so -1 becomes
        // 2^32 - 1. The receive count in this row is -1 + 1 = 0.
        QTest::newRow("negative utilisation: 0") << -1 << INT_MIN << -1 << "0Kbps" << "0Kbps" << "4294967295";
    }
    void utilisationAndErrors()
    {
        QFETCH(int, tx);
        QFETCH(int, rx);
        QFETCH(int, errors);
        Select(D1);
        DanteInfo info;
        info.SetTxUtilization(tx);
        info.SetRxUtilization(rx);
        info.SetTxErrors(errors);
        // One more than the transmit errors, so that swapped labels are noticed.
        info.SetRxErrors(errors + 1);
        Store(info);
        QTEST(Text("labelUtilizationTx"), "txText");
        QTEST(Text("labelUtilizationRx"), "rxText");
        QTEST(Text("labelErrosTx"), "errorText");
        QCOMPARE(Text("labelErrosRx"), QString::number(unsigned(errors + 1)));
    }

    // Clock, mute and a name wider than its label.
    void imagesAndName()
    {
        Select(D1);
        DanteInfo info;
        // 200 wide letters cannot fit the label, so the name has to be shortened.
        info.SetDeviceName(QString(200, QChar('W')));
        info.SetClockLocked(false);
        info.SetMuted(true);
        Store(info);
        QCOMPARE(Image("labelDanteLockState"), QString("panel_dante_icon_unlocked.png"));
        QCOMPARE(Image("labelMute"), QString("panel_dante_ind_mute_on.png"));
        const QString shown = Text("labelDeviceName");
        // U+2026 is the ellipsis that marks a shortened text.
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // Measured with the label's own font, since the width of the text depends on it.
        QVERIFY(QFontMetrics(Label("labelDeviceName")->font()).horizontalAdvance(shown)
                <= Label("labelDeviceName")->width());
        // The way back is tested too, so that an image that changes only once is noticed.
        info.SetClockLocked(true);
        info.SetMuted(false);
        Store(info);
        QCOMPARE(Image("labelDanteLockState"), QString("panel_dante_icon_locked.png"));
        QCOMPARE(Image("labelMute"), QString("panel_dante_ind_mute_off.png"));
    }

    // The reset empties texts and images and leaves the pull-up/down text
    // and what shows as they were.
    void clearResets()
    {
        Select(D1);
        DanteInfo info;
        // 2 gives "+0.1%", a text other than that of the default record, so it can be seen below
        // to outlast the reset.
        info.SetPullUpDown(2);
        info.SetTxFlowMax(8);
        info.SetTxFlowUnicast(4);
        info.SetPriIfSpeed(1000);
        info.SetPriIfLink(1);
        Store(info);
        f.window->ClearDANTEInfo();
        // The reset writes its own text with "0us"; a refresh with a latency of 0 would show
        // dashes instead.
        QCOMPARE(Text("labelDanteData"), QString("0kHz  0bit  0us"));
        QCOMPARE(Text("labelUtilizationTx"), QString("0Kbps"));
        QCOMPARE(Text("labelUtilizationRx"), QString("0Kbps"));
        QCOMPARE(Text("labelErrosTx"), QString());
        QCOMPARE(Text("labelTransmitFlowsMax"), QString());
        QCOMPARE(Text("labelReceiveFlowsFree"), QString());
        QCOMPARE(Text("labelDeviceName"), QString());
        QCOMPARE(Text("labelPullUpDown"), QString("+0.1%"));
        for (const char *name : {"labelDanteLockState", "labelDANTEPrimary", "labelMute"})
            QCOMPARE(Image(name), QString());
        // The image is gone but the label is not hidden, so the two are checked apart.
        QVERIFY(!Label("labelDANTEPrimary")->isHidden());
        // Before the reset 4 of 8 flows made this pixel green: 4 * 27.625 = 110.5 pixels.
        QCOMPARE(BarAt(BarImage("labelTransmitFlows"), 5), Bar::None);
    }

    // A refresh that comes after a switch was picked, or after the tree was
    // emptied, leaves the panel in front as it is.
    void lateRefreshKeepsOtherPanel()
    {
        DanteInfo info;
        info.SetSampleRate(48000);
        info.SetLatency(1000);
        Select(D1);
        Store(info);
        Select(K24);
        QVERIFY(DantePanel()->isHidden());
        // This refresh brings D1's record while K24 is selected, so the Dante panel must not come
        // back.
        Store(info);
        QVERIFY(DantePanel()->isHidden());
        QVERIFY(!SwitchTabs()->isHidden());

        // An empty selection is a case of its own: no MAC is selected, and the refresh must not
        // fall back on the device shown last.
        f.window->Tree()->clearSelection();
        QVERIFY(f.window->GetMACAddressSelectTree().isEmpty());
        Store(info);
        QVERIFY(DantePanel()->isHidden());

        // And the selected Dante device follows its record.
        Select(D1);
        // The rate differs from the one stored before, so the text below can only come from this
        // refresh.
        info.SetSampleRate(96000);
        Store(info);
        QCOMPARE(Text("labelDanteData"), QString("96kHz  0bit  1000us"));
    }

    void clearButton()
    {
        Select(D1);
        QCOMPARE(ClearIcon(), QString("panel_dante_btn_clear.png"));
        // Enter and leave are sent straight to the button, so the hover image does not depend on
        // where the real pointer is.
        QEvent enter(QEvent::Enter);
        QVERIFY(QCoreApplication::sendEvent(ClearButton(), &enter));
        QCOMPARE(ClearIcon(), QString("panel_dante_btn_clear_hover.png"));
        QTest::mousePress(ClearButton(), Qt::LeftButton);
        QCOMPARE(ClearIcon(), QString("panel_dante_btn_clear_down.png"));
        // Pressing changes only the image; the request to clear is set on release.
        QVERIFY(!f.model->GetDanteStatusClear());
        const QString before = Text("labelDanteData");
        QTest::mouseRelease(ClearButton(), Qt::LeftButton);
        // Back to the hover image and not the normal one, as the button has had no leave event
        // yet.
        QCOMPARE(ClearIcon(), QString("panel_dante_btn_clear_hover.png"));
        QVERIFY(f.model->GetDanteStatusClear());
        // Nothing on the panel changes until the next refresh.
        QCOMPARE(Text("labelDanteData"), before);
        QEvent leave(QEvent::Leave);
        QVERIFY(QCoreApplication::sendEvent(ClearButton(), &leave));
        QCOMPARE(ClearIcon(), QString("panel_dante_btn_clear.png"));
        // The same size that ClearIcon asks for, so the names above were found from unscaled
        // images.
        QCOMPARE(ClearButton()->iconSize(), QSize(54, 25));
        // The model is shared by all tests, so the flag set by the click is taken back.
        f.model->SetDanteStatusClear(false);
    }
};

// Creates the application object before the test object, as widgets cannot exist without it.
QTEST_MAIN(tst_DantePanel)
#include "tst_DantePanel.moc"
