/*
 * Renders the designed form and the front-panel artwork to PNG files for a person to judge by eye,
 * so the checks are few: windows appear, a few sizes, counts and loads are right, and files get
 * written. The first slot settles the output directory; each later slot builds its own window or
 * sheet and ends by handing an image to Save. PortImage chooses and turns a port's picture both
 * for the real labels set by FillPortState and for the sheet painted in frontPanels, so a change
 * there shows in both.
 */
#include "PanelModels.h"
#include "ui_VRDmonitor.h"

#include <QDir>
#include <QDirIterator>
#include <QMainWindow>
#include <QPainter>
#include <QTransform>
#include <QtTest>

// Pictures for people to look at, saved under build/screenshots: the form
// as designed, the form with a front panel and the Dante panel filled in by
// hand, every front panel with link images on its ports, and every image of
// the collection enlarged.
class tst_FormScreenshot : public QObject
{
    Q_OBJECT

private:
    // Set in initTestCase, which QtTest runs before the other test slots. Left empty, it would
    // make Save build paths that start at the file system root.
    QString m_dir;

    static QPixmap Res(const QString &name) { return QPixmap(":/VRDmonitor/Resources/" + name); }

    // The file format follows from the suffix of the name. A failed QVERIFY2 returns from this
    // helper alone, so the calling slot carries on after the failure is recorded.
    void Save(const QImage &image, const QString &name)
    {
        const QString path = m_dir + "/" + name;
        QVERIFY2(image.save(path), qPrintable(path));
        qInfo("saved %s", qPrintable(path));
    }

    // A port image as the front panel lays it: the link image turned for
    // ports mounted upside down.
    static QPixmap PortImage(int model, int port, int speed)
    {
        QString name;
        // Fibre ports get one picture whatever the speed. For the rest, speed is a local scale, 0
        // for 10, 1 for 100 and anything else for 1000, not the 2 to 6 codes that VRDmonitor's
        // functions take.
        if (IsMultimodeFibrePort(model, port))
            name = "mmf_1000_mini.png";
        else if (IsSfpFibrePort(model, port))
            name = "sfp_color_1000base.png";
        else
            name = QString(speed == 0 ? "link_color_10base" : speed == 1 ? "link_color_100base" : "link_color_1000base_t")
                   + (IsMiniPortModel(model) ? "_mini.png" : ".png");
        QPixmap pixmap = Res(name);
        // A half turn maps pixels onto pixels, so the fast mode loses nothing and keeps the small
        // images sharp.
        if (IsPortFacingDownOnPanel(model, port))
            pixmap = pixmap.transformed(QTransform().rotate(180), Qt::FastTransformation);
        return pixmap;
    }


    // Fills the port-state surface like the front panel does for a switch;
    // a few ports show warnings so that every kind of image appears.
    static void FillPortState(Ui::VRDmonitorClass &ui, QMainWindow &w, int model)
    {
        ui.labelPortState->setPixmap(Res(PanelFile(model)));
        const PortPointRows rows = GetPortPointRows(model);
        // Walks all 28 labels of the form, which setupUi must have created before, because the
        // lookup result is used unchecked. Labels beyond the model's ports are hidden so that none
        // stays at its designed place.
        for (int port = 1; port <= 28; ++port) {
            QLabel *label = w.findChild<QLabel *>(QString("labelPort%1").arg(port));
            const PortPoint *pt = port <= PhysicalPortCount(model) ? rows.At(port) : nullptr;
            if (!pt) {
                label->hide();
                continue;
            }
            label->setGeometry(pt->x, pt->y - kPortLabelTopOffset, kPortLabelWidth, kPortLabelHeight);
            // These three warnings are tied to port numbers, not to the model's facing or port
            // type, so another model may show a picture that does not suit its port.
            if (port == 7)
                label->setPixmap(Res("abnormal_upward.png"));
            else if (port == 12)
                label->setPixmap(Res("abnormal_down_ylw.png"));
            else if (port == 26)
                label->setPixmap(Res("sfp_!.png"));
            else
                label->setPixmap(PortImage(model, port, port % 3));
            // Hides 5, 10, 15, 20 and 25 as if unlinked, which leaves the warning ports 7, 12 and
            // 26 in view.
            label->setVisible(port % 5 != 0);
        }
        ui.labelPort24GHz->hide();
        ui.labelPort5GHz->hide();
    }

private slots:
    void initTestCase()
    {
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        m_dir = (binary.isEmpty() ? QDir::currentPath() : binary) + "/screenshots";
        // mkpath also succeeds when the directory is already there, so repeated runs overwrite the
        // earlier pictures.
        QVERIFY(QDir().mkpath(m_dir));
    }

    void designedForm()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage shot = w.grab().toImage();
        // grab gives device pixels, so this holds with a device pixel ratio of 1; a scaled display
        // would yield a larger image.
        QCOMPARE(shot.size(), QSize(1200, 700));
        Save(shot, "form-designed.png");
    }

    void formWithPanels()
    {
        QMainWindow w;
        Ui::VRDmonitorClass ui;
        ui.setupUi(&w);
        ui.frameMessage->hide();
        ui.label_IpAddr->setText("192.168.0.10");
        ui.comboBoxNetworkIF->addItem("eth0 (192.168.0.10)");
        ui.comboBoxReferenceNode->addItem("KMT430-24G  00:A0:DE:12:34:56");
        ui.plainTextEditDetailInfo->setPlainText("Model : KMT430-24G\nSystem name : stage-left\n"
                                                 "IP address : 192.168.0.2\nFirmware : 1.02.03");
        ui.widgetDANTEImage->hide();
        // Model 11 has ports on both facings and SFP ports from 25 on, which brings out the
        // different kinds of image in one picture.
        FillPortState(ui, w, 11);
        // The tree owns this item, and the item owns its children, so none of them is deleted
        // here.
        auto *top = new QTreeWidgetItem(ui.treeWidget, {"stage-left", "[3]"});
        top->setIcon(0, QIcon(Res("kmt430_24g.png")));
        for (const char *icon : {"icon_htq50.png", "icon_Dante.png", "icon_kmt420-8poe.png"})
            (new QTreeWidgetItem(top, {QString(icon).section('.', 0, 0), ""}))->setIcon(0, QIcon(Res(icon)));
        ui.treeWidget->expandAll();
        ui.pushButtonBaseSetting->show();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        Save(w.grab().toImage(), "form-switch.png");

        // The Dante panel in place of the switch panel, with its bars.
        ui.tabWidgetSlaveImage->hide();
        ui.widgetDANTEImage->show();
        ui.labelDeviceName->setText("Stage-Box-01");
        ui.labelDanteData->setText("48kHz  24bit  1000us");
        ui.labelPullUpDown->setText("NONE");
        // The flow bars get unlike shares: 16 + 6 = 22 of 32 for transmit, and 4 + 10 = 14 of 32
        // for receive.
        ui.labelTransmitFlows->SetUnicastCount(16);
        ui.labelTransmitFlows->SetMulticastCount(6);
        ui.labelTransmitFlows->SetMaxCount(32);
        ui.labelReceiveFlows->SetUnicastCount(4);
        ui.labelReceiveFlows->SetMulticastCount(10);
        ui.labelReceiveFlows->SetMaxCount(32);
        ui.labelDANTEPrimary->setPixmap(Res("DANTE_port_state_1G.png"));
        ui.labelDANTESecondary->setPixmap(Res("DANTE_port_state_100.png"));
        // Lets the pending layout and paint events of the panel swap run before the second grab.
        QCoreApplication::processEvents();
        Save(w.grab().toImage(), "form-dante.png");
    }

    void frontPanels()
    {
        const int models[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        // Each model takes a strip of 110 pixels: 11 models and the top margin make 110 * 11 + 10
        // = 1220 pixels of height.
        QImage sheet(720, 110 * int(std::size(models)) + 10, QImage::Format_ARGB32);
        sheet.fill(QColor(76, 76, 76));
        QPainter p(&sheet);
        int y = 10;
        for (int model : models) {
            const QPixmap panel = Res(PanelFile(model));
            QVERIFY(!panel.isNull());
            const QPoint origin(10, y);
            // Port places count from the top of the panel surface, not of the image, so a lower
            // image is centred in the surface height to line up with them.
            p.drawPixmap(origin + QPoint(0, (kPanelSurfaceHeight - panel.height()) / 2), panel);
            const PortPointRows rows = GetPortPointRows(model);
            // Every other port linked, so that the sockets beneath stay visible.
            for (int port = 1; port <= PhysicalPortCount(model); port += 2) {
                const PortPoint *pt = rows.At(port);
                // Ports 1, 3, 5 and 7 give 0, 1, 2 and 0, so the three speeds take turns along the
                // odd ports.
                const QPixmap image = PortImage(model, port, (port / 2) % 3);
                const QRect label(origin + QPoint(pt->x, pt->y - kPortLabelTopOffset),
                                  QSize(kPortLabelWidth, kPortLabelHeight));
                // Left-aligned and centred in height, as a QLabel places its pixmap by default.
                p.drawPixmap(label.left(), label.top() + (label.height() - image.height()) / 2, image);
            }
            if (model == 12) {
                // Row 2 holds a radio's place on this model. It is used as it stands, without the
                // top offset that wired ports need.
                const PortPoint *radio = rows.At(2);
                p.drawPixmap(origin + QPoint(radio->x, radio->y), Res("htq50_wifi.png"));
            }
            y += 110;
        }
        p.end();
        Save(sheet, "front-panels.png");
    }

    void allImages()
    {
        QStringList names;
        for (QDirIterator it(":/VRDmonitor/Resources"); it.hasNext();)
            names << it.next();
        // The iterator promises no order; sorting keeps the sheet comparable between runs.
        names.sort();
        QVERIFY(names.size() > 100);
        const int scale = 3;
        QImage sheet(1500, 2600, QImage::Format_ARGB32);
        sheet.fill(QColor(96, 96, 96));
        QPainter p(&sheet);
        p.setPen(Qt::white);
        QFont font("DejaVu Sans");
        font.setPixelSize(10);
        p.setFont(font);
        int x = 8, y = 8, rowHeight = 0;
        for (const QString &path : names) {
            if (path.contains("panel_") && !path.contains("panel_dante_"))
                continue; // the front panels have their own sheet
            const QImage image(path);
            // Wide images keep their size, the others are tripled: 26 x 21 becomes 78 x 63.
            const QSize size = image.size() * (image.width() > 200 ? 1 : scale);
            // Starts a new row when the image would pass the right margin; the 16 extra pixels
            // leave room for the captions under the finished row.
            if (x + size.width() > sheet.width() - 8) {
                x = 8;
                y += rowHeight + 16;
                rowHeight = 0;
            }
            p.drawImage(QRect(QPoint(x, y), size), image);
            p.drawText(QPoint(x, y + size.height() + 11), path.section('/', -1));
            // Advances by at least 140 pixels, so that a caption wider than its small image has
            // some room.
            x += std::max(size.width(), 130) + 10;
            rowHeight = std::max(rowHeight, size.height());
        }
        p.end();
        // Cuts off the unused bottom of the sheet; the 24 pixels keep the last row's captions, and
        // the minimum keeps the cut inside the sheet.
        Save(sheet.copy(0, 0, sheet.width(), std::min(sheet.height(), y + rowHeight + 24)), "images.png");
    }
};

QTEST_MAIN(tst_FormScreenshot)
#include "tst_FormScreenshot.moc"
