// The front panel's and the bandwidth tab's choices, as tables: where each
// port label goes, which image a port shows on either tab, which ports are
// turned over and when a label shows at all; every image named exists in
// the collection, and the turn is a true half turn.

#include "ModelTable.h"
#include "PanelImageNames.h"
#include "VRDmonitor.h"

#include <QFile>
#include <QPainter>
#include <QtTest>

namespace {

const QString kRes = QStringLiteral(":/VRDmonitor/Resources/");

// Shortens a collection path to its file name. Any other path comes back whole, so a wrong folder
// fails the comparison visibly, and an empty path stays empty to match the rows that expect no
// image.
QString Name(const QString &path) { return path.startsWith(kRes) ? path.mid(kRes.size()) : path; }

} // namespace

// QtTest pairs each slot with the _data slot of the same name and runs it once per row. The
// functions under test are called on the class itself, so no window is built, and a row's outcome
// depends on its arguments alone.
class tst_FrontPanelImages : public QObject
{
    Q_OBJECT

private slots:
    // A place is 26 x 21 pixels wherever one exists. A null rectangle is the answer for a model or
    // port that has none, and the later rows pin that answer at both ends of the port and model
    // ranges.
    void portRectangles_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("KMT430-16G 18, last SFP") << 10 << 18 << QRect(458, 49, 26, 21);
        QTest::newRow("KMT430-16G 17") << 10 << 17 << QRect(428, 49, 26, 21);
        QTest::newRow("VRD1-8 3") << 1 << 3 << QRect(366, 71, 26, 21);
        QTest::newRow("model 2 has the rows of 1") << 2 << 3 << QRect(366, 71, 26, 21);
        QTest::newRow("VRD1-8 10, last row") << 1 << 10 << QRect(255, 17, 26, 21);
        QTest::newRow("VRD1-16 17") << 3 << 17 << QRect(221, 17, 26, 21);
        QTest::newRow("VRD1-16 10, lower fibre row") << 3 << 10 << QRect(447, 77, 26, 21);
        QTest::newRow("KMT410-16G 16") << 5 << 16 << QRect(386, 51, 26, 21);
        QTest::newRow("KMT420-8G 2") << 6 << 2 << QRect(157, 51, 26, 21);
        QTest::newRow("KMT420-24G 7") << 7 << 7 << QRect(247, 23, 26, 21);
        QTest::newRow("KMT420-24G 24") << 7 << 24 << QRect(515, 51, 26, 21);
        QTest::newRow("KMT430-8G 9") << 9 << 9 << QRect(295, 49, 26, 21);
        QTest::newRow("KMT430-24G 25") << 11 << 25 << QRect(497, 49, 26, 21);
        QTest::newRow("KMT430-24G 28") << 11 << 28 << QRect(587, 49, 26, 21);
        QTest::newRow("HTQ50 wired port") << 12 << 1 << QRect(107, 35, 26, 21);
        // Past the model's rows: no place, not another row's or model's.
        QTest::newRow("KMT430-8G 10, past 9 rows") << 9 << 10 << QRect();
        QTest::newRow("VRD1-8 11, past 10 rows") << 1 << 11 << QRect();
        QTest::newRow("HTQ50 4") << 12 << 4 << QRect();
        // Ports count from 1, so 0 must not reach an entry in front of the first row.
        QTest::newRow("port 0") << 7 << 0 << QRect();
        QTest::newRow("port 29") << 11 << 29 << QRect();
        QTest::newRow("model 0") << 0 << 1 << QRect();
        QTest::newRow("Dante") << 13 << 1 << QRect();
        QTest::newRow("model 14") << 14 << 1 << QRect();
    }
    void portRectangles()
    {
        QFETCH(int, model);
        QFETCH(int, port);
        QFETCH(QRect, rect);
        const QRect got = VRDmonitor::GetPortImageRect(model, port);
        QCOMPARE(got, rect);
        QCOMPARE(got.isNull(), rect.isNull());
        if (!rect.isNull()) {
            // QRect's right and bottom are the last pixels inside, one less than left plus width:
            // for port 18 of model 10 that is 458 + 25 = 483 and 49 + 20 = 69.
            QCOMPARE(got.right(), rect.left() + 25);
            QCOMPARE(got.bottom(), rect.top() + 20);
        }
    }

    // The speed codes as these rows fix them for copper ports: 2 and 3 mean 10, 4 and 5 mean 100,
    // 6 means 1000, and 0, 1 and 7 give no link image. Fibre ports keep their link image even at
    // 0. The red and yellow names do not depend on the speed.
    void portImages_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("red");
        QTest::addColumn<QString>("yellow");
        // Ports 18 and 17 face opposite ways yet share all three names: SFP images have no up and
        // down versions, unlike the copper warnings.
        QTest::newRow("KMT430-16G SFP 18") << 10 << 18 << 6 << true << "sfp_color_1000base.png" << "sfp_!.png"
                                           << "sfp_!_ylw.png";
        QTest::newRow("KMT430-16G SFP 17") << 10 << 17 << 6 << false << "sfp_color_1000base.png" << "sfp_!.png"
                                           << "sfp_!_ylw.png";
        QTest::newRow("KMT430-16G copper 16") << 10 << 16 << 6 << true << "link_color_1000base_t.png"
                                              << "abnormal_down.png" << "abnormal_down_ylw.png";
        QTest::newRow("VRD1-8 3 at 100") << 1 << 3 << 4 << true << "link_color_100base_mini.png"
                                         << "abnormal_down_mini.png" << "abnormal_down_ylw_mini.png";
        // Multimode ports have a red image of their own but borrow the SFP one for yellow, so the
        // two names cannot be derived from one prefix.
        QTest::newRow("VRD1-8 9 multimode, down") << 1 << 9 << 0 << false << "mmf_1000_mini.png" << "mmf_!_mini.png"
                                                  << "sfp_!_ylw_mini.png";
        QTest::newRow("VRD1-8 10 multimode") << 1 << 10 << 6 << false << "mmf_1000_mini.png" << "mmf_!_mini.png"
                                             << "sfp_!_ylw_mini.png";
        // Port 9 is copper here but multimode on model 1, so the port type must come from model
        // and port together.
        QTest::newRow("VRD1-16 9 copper, up") << 3 << 9 << 6 << false << "link_color_1000base_t_mini.png"
                                              << "abnormal_upward_mini.png" << "abnormal_up_ylw_mini.png";
        QTest::newRow("VRD1-16 10 copper, down") << 3 << 10 << 2 << true << "link_color_10base_mini.png"
                                                 << "abnormal_down_mini.png" << "abnormal_down_ylw_mini.png";
        QTest::newRow("VRD1-16 18 multimode") << 3 << 18 << 6 << false << "mmf_1000_mini.png" << "mmf_!_mini.png"
                                              << "sfp_!_ylw_mini.png";
        QTest::newRow("KMT420-24G 7") << 7 << 7 << 6 << false << "link_color_1000base_t.png" << "abnormal_upward.png"
                                      << "abnormal_up_ylw.png";
        QTest::newRow("KMT420-24G 8") << 7 << 8 << 6 << true << "link_color_1000base_t.png" << "abnormal_down.png"
                                      << "abnormal_down_ylw.png";
        QTest::newRow("KMT410-8G 1 at 10 (3)") << 4 << 1 << 3 << false << "link_color_10base.png"
                                               << "abnormal_upward.png" << "abnormal_up_ylw.png";
        QTest::newRow("KMT420-8PoE 5 at 100 (5)") << 8 << 5 << 5 << false << "link_color_100base.png"
                                                  << "abnormal_upward.png" << "abnormal_up_ylw.png";
        QTest::newRow("KMT430-24G 24 copper") << 11 << 24 << 6 << true << "link_color_1000base_t.png"
                                              << "abnormal_down.png" << "abnormal_down_ylw.png";
        QTest::newRow("KMT430-24G 26 SFP") << 11 << 26 << 0 << true << "sfp_color_1000base.png" << "sfp_!.png"
                                           << "sfp_!_ylw.png";
        // The last copper port before the fibre port 9, which catches a boundary that is off by
        // one.
        QTest::newRow("KMT430-8G 8 copper, not SFP") << 9 << 8 << 6 << true << "link_color_1000base_t.png"
                                                     << "abnormal_down.png" << "abnormal_down_ylw.png";
        QTest::newRow("HTQ50 1") << 12 << 1 << 6 << false << "link_color_1000base_t.png" << "abnormal_upward.png"
                                 << "abnormal_up_ylw.png";
        QTest::newRow("speed 7") << 6 << 1 << 7 << false << "" << "abnormal_upward.png" << "abnormal_up_ylw.png";
        QTest::newRow("speed 1") << 6 << 1 << 1 << false << "" << "abnormal_upward.png" << "abnormal_up_ylw.png";
        QTest::newRow("speed 0") << 6 << 2 << 0 << true << "" << "abnormal_down.png" << "abnormal_down_ylw.png";
        // Port 2 faces down on model 6; an unknown model falls back to upright, full-size copper
        // images.
        QTest::newRow("model 14, all up") << 14 << 2 << 6 << false << "link_color_1000base_t.png"
                                          << "abnormal_upward.png" << "abnormal_up_ylw.png";
    }
    void portImages()
    {
        QFETCH(int, model);
        QFETCH(int, port);
        QFETCH(int, speed);
        QFETCH(bool, down);
        QFETCH(QString, link);
        QFETCH(QString, red);
        QFETCH(QString, yellow);
        QCOMPARE(VRDmonitor::IsPortFacingDown(model, port), down);
        QCOMPARE(VRDmonitor::IsPortFacingUp(model, port), !down);
        QCOMPARE(Name(VRDmonitor::GetLinkSpeedImagePath(speed, model, port)), link);
        QCOMPARE(Name(VRDmonitor::GetAbnormalImagePath(model, port)), red);
        QCOMPARE(Name(VRDmonitor::GetWarningImagePath(model, port)), yellow);
        // Models 1 to 3 are the ones whose image names end in _mini; every other number counts as
        // full size, unknown ones included.
        QCOMPARE(VRDmonitor::IsFullSizePortImage(model), !(model >= 1 && model <= 3));
    }

    // Which image a port shows on the port-state tab: red before yellow
    // before the link, and only the link turned.
    void portStatePixmap_data()
    {
        // The recv and send columns are states, not measured levels: recv 1 or 2 gives red, while
        // send 1 gives yellow and 2 red. The expected text is a file name, with "turned" added
        // when the pixmap is that image after a half turn.
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("recv");
        QTest::addColumn<int>("send");
        QTest::addColumn<QString>("image");
        QTest::newRow("KMT430-16G 18 linked") << 10 << 18 << 6 << false << 0 << 0 << "sfp_color_1000base.png turned";
        QTest::newRow("KMT430-16G 17 linked") << 10 << 17 << 6 << false << 0 << 0 << "sfp_color_1000base.png";
        QTest::newRow("VRD1-8 3 at 100") << 1 << 3 << 4 << false << 0 << 0 << "link_color_100base_mini.png turned";
        // The pixmap is chosen even for a link that is down; whether the label shows is decided
        // apart from it, by IsPortImageVisible.
        QTest::newRow("VRD1-8 9 down with loop") << 1 << 9 << 0 << true << 0 << 0 << "mmf_!_mini.png";
        QTest::newRow("KMT420-24G 7 loop") << 7 << 7 << 6 << true << 0 << 0 << "abnormal_upward.png";
        // The warning for ports facing down is already drawn that way round, so turning it would
        // put it upright again.
        QTest::newRow("KMT420-24G 8 loop, not turned") << 7 << 8 << 6 << true << 0 << 0 << "abnormal_down.png";
        QTest::newRow("load high: yellow") << 7 << 8 << 6 << false << 0 << 1 << "abnormal_down_ylw.png";
        QTest::newRow("load at limit: red") << 7 << 8 << 6 << false << 0 << 2 << "abnormal_down.png";
        QTest::newRow("receive weak: red") << 11 << 25 << 6 << false << 1 << 0 << "sfp_!.png";
        // Both conditions hold here, and the red one from the receive side must win over the
        // yellow one from the send side.
        QTest::newRow("receive strong over load: red") << 11 << 25 << 6 << false << 2 << 1 << "sfp_!.png";
        QTest::newRow("loop over yellow") << 4 << 3 << 6 << true << 0 << 1 << "abnormal_upward.png";
        QTest::newRow("yellow whatever the speed") << 4 << 3 << 7 << false << 0 << 1 << "abnormal_up_ylw.png";
        QTest::newRow("speed 7: no link image") << 4 << 3 << 7 << false << 0 << 0 << "";
    }
    void portStatePixmap()
    {
        QFETCH(int, model);
        QFETCH(int, port);
        QFETCH(int, speed);
        QFETCH(bool, loop);
        QFETCH(int, recv);
        QFETCH(int, send);
        QFETCH(QString, image);
        // Static, so that the image names are built once and not again for each data row.
        static const PanelImageNames names;
        // The model comes last here but first in the rectangle and warning calls. The arguments
        // are mostly plain integers, so a swapped pair would still compile.
        QCOMPARE(names.Of(VRDmonitor::GetPortStatePixmap(port, speed, loop, recv, send, model)), image);
    }

    // Speeds 2 to 6 show with or without a loop. A loop makes a difference at speed 0 alone, where
    // it brings up the label of a port whose link is down; other codes stay hidden even then.
    void visibility_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<bool>("visible");
        for (int speed : {2, 3, 4, 5, 6}) {
            // The speed goes into the row name, which keeps the generated rows apart in the test
            // output.
            QTest::addRow("speed %d", speed) << speed << false << true;
            QTest::addRow("speed %d loop", speed) << speed << true << true;
        }
        QTest::newRow("down") << 0 << false << false;
        QTest::newRow("down with a loop") << 0 << true << true;
        QTest::newRow("1") << 1 << false << false;
        QTest::newRow("1 with a loop") << 1 << true << false;
        QTest::newRow("7 with a loop") << 7 << true << false;
        QTest::newRow("-1") << -1 << true << false;
    }
    void visibility()
    {
        QFETCH(int, speed);
        QFETCH(bool, loop);
        QFETCH(bool, visible);
        QCOMPARE(VRDmonitor::IsPortImageVisible(speed, loop), visible);
    }

    // Level 0 maps to the 5 percent image and levels 1 to 10 to ten times the level, so 3 gives 30
    // and 10 gives 100. Copper names carry the facing, full-size SFP names carry none, and the
    // multimode rows expect "up" in the name.
    void bandwidthImages_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("image");
        QTest::newRow("KMT420-8G 2 level 3") << 3 << 6 << 6 << 2 << "bandwidth_down_30.png";
        QTest::newRow("VRD1-16 17 level 0") << 0 << 6 << 3 << 17 << "sfp_bandwidth_up_5_mini.png";
        QTest::newRow("KMT430-24G 25 level 10") << 10 << 6 << 11 << 25 << "sfp_bandwidth_100.png";
        QTest::newRow("KMT430-24G 3 level 10") << 10 << 6 << 11 << 3 << "bandwidth_up_100.png";
        QTest::newRow("KMT430-24G 4 level 10") << 10 << 6 << 11 << 4 << "bandwidth_down_100.png";
        QTest::newRow("VRD1-8 3 level 5") << 5 << 4 << 1 << 3 << "bandwidth_down_50_mini.png";
        QTest::newRow("VRD1-16 9 level 1") << 1 << 2 << 3 << 9 << "bandwidth_up_10_mini.png";
        QTest::newRow("fibre whatever the speed") << 0 << 0 << 11 << 25 << "sfp_bandwidth_5.png";
        QTest::newRow("multimode whatever the speed") << 9 << 7 << 1 << 9 << "sfp_bandwidth_up_90_mini.png";
        // A copper port without a link has no bar, whereas the fibre rows above get one at speed 0
        // as well.
        QTest::newRow("link down") << 4 << 0 << 6 << 1 << "";
        // Levels outside 0 to 10 give an empty name on copper and fibre ports alike, not the
        // nearest bar.
        QTest::newRow("level 11") << 11 << 6 << 6 << 1 << "";
        QTest::newRow("level -1") << -1 << 6 << 6 << 1 << "";
        QTest::newRow("fibre level 11") << 11 << 6 << 11 << 25 << "";
        QTest::newRow("multimode level -1") << -1 << 6 << 3 << 17 << "";
    }
    void bandwidthImages()
    {
        QFETCH(int, level);
        QFETCH(int, speed);
        QFETCH(int, model);
        QFETCH(int, port);
        QFETCH(QString, image);
        QCOMPARE(Name(VRDmonitor::GetBandwidthImagePath(level, speed, model, port)), image);
    }

    // The bandwidth tab's precedence: warnings as on the port-state tab, the
    // bar otherwise, nothing turned.
    void bandwidthPixmap()
    {
        const PanelImageNames names;
        // The arguments run port, speed, loop, receive state, send state, level, model. The level
        // is 4 in all five calls, so what changes the outcome is the warnings and the port.
        QCOMPARE(names.Of(VRDmonitor::GetBandwidthPortPixmap(3, 6, true, 0, 0, 4, 1)), QString("abnormal_down_mini.png"));
        QCOMPARE(names.Of(VRDmonitor::GetBandwidthPortPixmap(4, 6, false, 0, 1, 4, 6)), QString("abnormal_down_ylw.png"));
        QCOMPARE(names.Of(VRDmonitor::GetBandwidthPortPixmap(25, 6, false, 2, 0, 4, 11)), QString("sfp_!.png"));
        QCOMPARE(names.Of(VRDmonitor::GetBandwidthPortPixmap(4, 6, false, 0, 2, 4, 6)), QString("abnormal_down.png"));
        // Port 4 faces down on model 6, but its bar has a "down" image of its own, so the expected
        // name carries no "turned".
        QCOMPARE(names.Of(VRDmonitor::GetBandwidthPortPixmap(4, 6, false, 0, 0, 4, 6)), QString("bandwidth_down_40.png"));
    }

    // Every name the choices can give, for every model, port, speed and
    // level, is an image of the collection; the panels too.
    void everyNamedImageExists()
    {
        // Counts the names really looked up. Without it, functions that returned nothing but empty
        // names would pass, since those are skipped.
        int named = 0;
        for (int model = 0; model <= ModelNoEnd; ++model) {
            const QString panel = VRDmonitor::GetPanelImagePathOfModel(model);
            // A panel name is required exactly when IsMakerModel holds, so adding a model to one
            // side alone fails here.
            QCOMPARE(panel.isEmpty(), !IsMakerModel(model));
            QVERIFY2(panel.isEmpty() || QFile::exists(panel), qPrintable(panel));
            // Runs to 28 for every model, past the rows of the smaller ones, so the name functions
            // must cope with ports that have no place.
            for (int port = 1; port <= 28; ++port) {
                QStringList paths{VRDmonitor::GetAbnormalImagePath(model, port),
                                  VRDmonitor::GetWarningImagePath(model, port)};
                // Each port gathers 2 warnings and, for each of 8 speeds, 1 link and 11 bar names:
                // 2 + 8 * 12 = 98 entries, many of them repeated or empty.
                for (int speed = 0; speed <= 7; ++speed) {
                    paths << VRDmonitor::GetLinkSpeedImagePath(speed, model, port);
                    for (int level = 0; level <= 10; ++level)
                        paths << VRDmonitor::GetBandwidthImagePath(level, speed, model, port);
                }
                for (const QString &path : paths) {
                    if (path.isEmpty())
                        continue;
                    ++named;
                    QVERIFY2(QFile::exists(path), qPrintable(QString("%1 (model %2 port %3)").arg(path).arg(model).arg(port)));
                }
            }
        }
        QVERIFY(named > 1000);
        // Existence alone would not notice two panels changing places, so two names are pinned
        // here; model 2 shares the port places of model 1 and is easily mixed up.
        QCOMPARE(Name(VRDmonitor::GetPanelImagePathOfModel(2)), QString("panel_VRD1-8MMF.png"));
        QCOMPARE(Name(VRDmonitor::GetPanelImagePathOfModel(8)), QString("panel_kmt420-8poe.png"));
    }

    // The turn of a port mounted upside down is a half turn: on an image
    // wider than high with one marked corner, the size stays and the mark
    // moves to the opposite corner; an upright port's image stays as it is.
    void rotation()
    {
        // Unequal sides matter: a quarter turn would give 21 x 26 and fail the size check.
        QImage image(26, 21, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The mark covers the top left corner, x 0 to 4 and y 0 to 2. After the half turn it lies
        // at x 21 to 25 and y 18 to 20, while a flip along one axis would leave it in a different
        // corner.
        p.fillRect(0, 0, 5, 3, Qt::red);
        p.end();
        const QPixmap pixmap = QPixmap::fromImage(image);
        const QPixmap turned = VRDmonitor::RotatePortPixmap(pixmap, 7, 8);
        QCOMPARE(turned.size(), QSize(26, 21));
        // Images of different formats compare unequal, and a pixmap may hand back another format
        // than it was made from, hence the conversion. Mirroring along both axes equals a half
        // turn.
        QCOMPARE(turned.toImage().convertToFormat(QImage::Format_ARGB32), image.mirrored(true, true));
        // Equal cache keys show that the very same pixmap came back, not a copy with equal pixels.
        QCOMPARE(VRDmonitor::RotatePortPixmap(pixmap, 7, 7).cacheKey(), pixmap.cacheKey());
        // Port 8 is turned on model 7 but not on an unknown model, in line with the upright
        // fallback of the tables.
        QCOMPARE(VRDmonitor::RotatePortPixmap(pixmap, 14, 8).cacheKey(), pixmap.cacheKey());
    }
};

// Creates the application object before any slot runs, which QPixmap needs. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_FrontPanelImages)
#include "tst_FrontPanelImages.moc"
