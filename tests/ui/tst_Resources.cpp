/*
 * Checks the images compiled into the program against what the window expects of them. The first
 * tests walk a table of names and sizes, then open the multi-size icon and scan the sources under
 * ui for paths that must resolve. The panel test combines the position table and constants from
 * PanelModels.h with the real pixels, so moving a port point or redrawing a panel can make it
 * fail. Two last tests look at tool-bar colours and at an icon read from disk. They share no
 * state, so they can run in any order.
 */
#include "PanelModels.h"

#include <QDirIterator>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

// The built-in resource collection: every image the window names exists
// with its size, and the front panels carry their sockets exactly where the
// window lays its port labels.
class tst_Resources : public QObject
{
    Q_OBJECT

private:
    // Tests pass bare file names and get the resource path back; everyNamedPathExists writes the
    // same prefix again in its pattern, so the two must change together.
    static QString Path(const QString &name) { return QStringLiteral(":/VRDmonitor/Resources/") + name; }

    static QString SourceDir()
    {
        // Without the variable the test relies on being started in the source root, as the caller
        // appends "/ui" to the result.
        const QString dir = qEnvironmentVariable("TESS_SOURCE_DIR");
        return dir.isEmpty() ? QStringLiteral(".") : dir;
    }

    // A group of images that must all have exactly the same size.
    struct Family
    {
        QStringList names;
        QSize size;
    };

    // The expected size of each checked image, grouped by size. An image left out here gets no
    // size, alpha or content check, even if everyNamedPathExists finds its path.
    static QList<Family> Families()
    {
        QList<Family> f;
        f << Family{{"logo_kalvex.png"}, {103, 26}}
          << Family{{"icon_toolbar_Snapshots.png"}, {62, 42}}
          << Family{{"icon_toolbar_Notifications.png"}, {74, 42}}
          << Family{{"icon_toolbar_History.png"}, {50, 42}}
          << Family{{"icon_toolbar_Dante.png"}, {96, 42}}
          << Family{{"icon_refresh.png"}, {23, 23}}
          << Family{{"icon_vrd1-8_65x32.png", "icon_vrd1-8MMF_65x32.png", "icon_vrd1-16MMF_65x32.png",
                     "icon_kmt410-8g.png", "icon_kmt410-16g.png", "icon_kmt420-8g.png",
                     "icon_kmt420-24g.png", "icon_kmt420-8poe.png", "kmt430_8g.png", "kmt430_16g.png",
                     "kmt430_24g.png", "icon_htq50.png", "icon_Dante.png", "icon_unknowndevice.png",
                     "others.png"},
                    {65, 32}}
          << Family{{"icon_tree_info.png", "icon_tree_!.png"}, {24, 32}}
          << Family{{"panel_VRD1-8MMF.png", "panel_VRD1-16MMF.png"}, {548, 100}}
          << Family{{"panel_kmt410-8g.png"}, {331, 98}}
          << Family{{"panel_kmt410-16g.png"}, {465, 98}}
          << Family{{"panel_kmt420-8g.png", "panel_kmt420-8poe.png"}, {321, 98}}
          << Family{{"panel_kmt420-24g.png"}, {586, 98}}
          << Family{{"panel_kmt430-8g.png"}, {373, 98}}
          << Family{{"panel_kmt430-16g.png"}, {535, 98}}
          << Family{{"panel_kmt430-24g.png"}, {646, 98}}
          << Family{{"panel_htq50.png"}, {317, 89}}
          << Family{{"link_color_10base.png", "link_color_100base.png", "link_color_1000base_t.png",
                     "sfp_color_1000base.png", "abnormal_upward.png", "abnormal_down.png", "sfp_!.png",
                     "abnormal_up_ylw.png", "abnormal_down_ylw.png", "sfp_!_ylw.png"},
                    {26, 21}}
          << Family{{"link_color_10base_mini.png", "link_color_100base_mini.png",
                     "link_color_1000base_t_mini.png", "mmf_1000_mini.png", "abnormal_upward_mini.png",
                     "abnormal_down_mini.png", "mmf_!_mini.png", "abnormal_up_ylw_mini.png",
                     "abnormal_down_ylw_mini.png", "sfp_!_ylw_mini.png"},
                    {17, 13}}
          << Family{{"htq50_wifi.png"}, {38, 27}}
          << Family{{"panel_dante.png"}, {666, 100}}
          << Family{{"panel_dante_btn_clear.png", "panel_dante_btn_clear_hover.png",
                     "panel_dante_btn_clear_down.png"},
                    {54, 25}}
          << Family{{"panel_dante_icon_locked.png", "panel_dante_icon_unlocked.png"}, {62, 12}}
          << Family{{"panel_dante_ind_mute_on.png", "panel_dante_ind_mute_off.png"}, {46, 16}}
          << Family{{"DANTE_port_state_100.png", "DANTE_port_state_1G.png", "DANTE_port_state_NC.png"},
                    {32, 21}}
          << Family{{"Dante_node_DaisyChain.png", "Dante_node_Redundant.png", "Dante_node_SinglePort.png"},
                    {122, 96}};

        Family full{{}, {26, 21}};
        Family mini{{}, {17, 13}};
        // Eleven levels, named 5, 10, 20 and so on up to 100: level 0 takes the name 5 in place of
        // 0, level 3 gives 30. With three names a level, each of the two families ends up with 33
        // images.
        for (int level = 0; level <= 10; ++level) {
            const QString n = QString::number(level == 0 ? 5 : 10 * level);
            full.names << "bandwidth_up_" + n + ".png" << "bandwidth_down_" + n + ".png"
                       << "sfp_bandwidth_" + n + ".png";
            // The small SFP images have "up" in their names while the full-size ones do not:
            // sfp_bandwidth_up_30_mini.png beside sfp_bandwidth_30.png.
            mini.names << "bandwidth_up_" + n + "_mini.png" << "bandwidth_down_" + n + "_mini.png"
                       << "sfp_bandwidth_up_" + n + "_mini.png";
        }
        f << full << mini;
        return f;
    }


private slots:
    void imagesHaveTheirSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        // One row per image, tagged with its file name, so a bad image fails alone and the rest
        // are still checked.
        for (const Family &family : Families())
            for (const QString &name : family.names)
                QTest::newRow(qPrintable(name)) << name << family.size;
    }

    void imagesHaveTheirSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QImage image(Path(name));
        // A missing or undecodable file gives a null image. Stopping here reports its path instead
        // of a size mismatch.
        QVERIFY2(!image.isNull(), qPrintable(Path(name)));
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        // Not an empty placeholder: the image draws something.
        bool drawn = false;
        // Both loops test drawn, so the scan ends at the first pixel that is not fully
        // transparent; without that, a later transparent pixel would set it back to false.
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn);
    }

    void windowIconHoldsFiveSizes()
    {
        QImageReader reader(Path("icon_app.ico"), "ico");
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QCOMPARE(reader.imageCount(), 5);
        QList<int> sizes;
        for (int i = 0; i < reader.imageCount(); ++i) {
            // The size, depth and alpha checks apply to each image in the icon, so the reader is
            // moved to every index before it reads.
            QVERIFY(reader.jumpToImage(i));
            const QImage image = reader.read();
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image.width(), image.height());
            QCOMPARE(image.depth(), 32);
            QVERIFY(image.hasAlphaChannel());
            // Rounded corners are (nearly) transparent, the middle is not.
            QVERIFY(qAlpha(image.pixel(0, 0)) < 64);
            QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255);
            sizes << image.width();
        }
        // Sorted first, so the order of the images inside the icon file does not matter.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 32, 48, 128, 256}));
    }

    // Every literal resource path in the window's code and forms resolves.
    void everyNamedPathExists()
    {
        // A match ends at a quote, an angle bracket or white space, which suits both C++ strings
        // and the XML of the forms. At least one character must follow the last slash, so the bare
        // prefix used to build paths at run time is not taken for a file.
        const QRegularExpression literal(QStringLiteral(":/VRDmonitor/Resources/[^\"<>\\s]+"));
        QDirIterator it(SourceDir() + "/ui", {"*.cpp", "*.h", "*.ui"}, QDir::Files,
                        QDirIterator::Subdirectories);
        int files = 0;
        QSet<QString> paths;
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();)
                paths.insert(m.next().captured(0));
        }
        // A wrong source folder yields no files, and the loop below would then pass without
        // checking anything.
        QVERIFY(files > 0);
        QVERIFY2(paths.contains(Path("icon_app.ico")), "the form names the window icon");
        for (const QString &path : paths)
            QVERIFY2(QFile::exists(path), qPrintable(path + " is not in the resource collection"));
    }

    // A socket is drawn under every port label the window lays from the
    // position table: dark at the label's centre, and not dark just outside
    // the label to its left and above it. The panel image sits at the left
    // of the 700 x 100 surface, centred vertically; the small images of
    // models 1 to 3 sit vertically centred in their 26 x 21 labels.
    void socketsLieUnderThePortLabels_data()
    {
        QTest::addColumn<int>("model");
        for (int model = 1; model <= 12; ++model)
            QTest::newRow(qPrintable(QString::number(model))) << model;
    }

    void socketsLieUnderThePortLabels()
    {
        QFETCH(int, model);
        const QImage panel(Path(PanelFile(model)));
        QVERIFY(!panel.isNull());
        // Port points are in surface coordinates, pixels in panel coordinates. On the surface of
        // height 100, a panel 98 high starts at 1 and one 89 high at 5, as the division drops the
        // half.
        const int offset = (kPanelSurfaceHeight - panel.height()) / 2;
        const PortPointRows rows = GetPortPointRows(model);
        // The table may hold more points than the model has ports, but not fewer: the loop below
        // dereferences At(port) for every port, counted from 1.
        QVERIFY(rows.count >= PhysicalPortCount(model));
        auto grey = [&](int x, int y) { return qGray(panel.pixel(x, y - offset)); };
        for (int port = 1; port <= PhysicalPortCount(model); ++port) {
            const PortPoint *pt = rows.At(port);
            QRect image(pt->x, pt->y - kPortLabelTopOffset, kPortLabelWidth, kPortLabelHeight);
            // The small image is centred in the label's height but keeps its left edge: with
            // heights 21 and 13 it starts 4 pixels lower.
            if (IsMiniPortModel(model))
                image = QRect(image.left(), image.top() + (kPortLabelHeight - kMiniPortImageHeight) / 2,
                              kMiniPortImageWidth, kMiniPortImageHeight);
            const QString where = QString("model %1 port %2").arg(model).arg(port);
            // Grey 20 divides socket from panel: below it at the centre, at or above it two pixels
            // outside the left and top edges. A socket shifted right or down, or a label laid too
            // far left or up, shows up in these probes.
            QVERIFY2(grey(image.center().x(), image.center().y()) < 20, qPrintable(where + " centre"));
            QVERIFY2(grey(image.left() - 2, image.center().y()) >= 20, qPrintable(where + " left"));
            QVERIFY2(grey(image.center().x(), image.top() - 2) >= 20, qPrintable(where + " above"));
        }
    }

    // The tool-bar icons never change with what their lists hold, so none
    // carries a red badge that would tell of something unread.
    void toolBarIconsCarryNoBadge()
    {
        for (const char *name : {"icon_toolbar_Notifications.png", "icon_toolbar_History.png"}) {
            const QImage icon = QImage(Path(name)).convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!icon.isNull(), name);
            int red = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QRgb c = icon.pixel(x, y);
                    // The comparison adds 1 for each mostly opaque, clearly red pixel. Red 200
                    // with green and blue 40 counts; with green 150, an orange, it does not.
                    red += qAlpha(c) > 128 && qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
                }
            }
            QVERIFY2(red == 0, qPrintable(QStringLiteral("%1: %2 red pixels").arg(name).arg(red)));
        }
    }

    void defaultUserIconIsInTheProgramFolder()
    {
        const QString dir = qEnvironmentVariable("TESS_BINARY_DIR");
        if (dir.isEmpty())
            QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
        // Read from the build's bin folder on disk, not from the resources, and of the same 65 x
        // 32 size as the device icons.
        const QImage icon(dir + "/bin/icon/A00_default.png");
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(65, 32));
    }
};

QTEST_MAIN(tst_Resources)
#include "tst_Resources.moc"
