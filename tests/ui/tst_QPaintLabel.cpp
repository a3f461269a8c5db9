#include "QPaintLabel.h"

#include <QtTest>

// The two-part bar: pixels of an offscreen grab. The label is 221 x 10 as on
// the Dante panel, over the black window of its own palette.
class tst_QPaintLabel : public QObject
{
    Q_OBJECT

private:
    static QImage Render(int total, int unicast, int multicast)
    {
        QPaintLabel label;
        label.resize(221, 10);
        label.SetUnicastCount(unicast);
        label.SetMulticastCount(multicast);
        label.SetMaxCount(total);
        return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    static QRgb Pixel(const QImage &image, int x) { return image.pixel(x, 5) & 0xffffff; }

private slots:
    void constructionSetsOwnForm()
    {
        QPaintLabel label;
        QCOMPARE(label.objectName(), QStringLiteral("QPaintLabel"));
        QCOMPARE(label.size(), QSize(400, 300));
        QCOMPARE(label.windowTitle(), QStringLiteral("QPaintLabel"));
        QVERIFY(label.autoFillBackground());
        QCOMPARE(label.palette().color(QPalette::Active, QPalette::Window), QColor(0, 0, 0));
        QCOMPARE(label.palette().color(QPalette::Active, QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(120, 120, 120));
        QCOMPARE(label.SetMaxCount(3), 0);
        QCOMPARE(label.SetUnicastCount(1), 0);
        QCOMPARE(label.SetMulticastCount(1), 0);

        QWidget parent;
        QPaintLabel named(&parent);
        named.setObjectName("labelTransmitFlows");
        QCOMPARE(named.objectName(), QStringLiteral("labelTransmitFlows"));
    }

    // Sample points: x inside the green part, inside the yellow part, and in
    // the background after both; -1 when that part is absent.
    void bar_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("unicast");
        QTest::addColumn<int>("multicast");
        QTest::addColumn<int>("greenAt");
        QTest::addColumn<int>("yellowAt");
        QTest::addColumn<int>("emptyAt");

        // 221 / 32 = 6.906: green 0..109 (w1 = 110), yellow 110..150 (w2 = 41).
        QTest::newRow("16 + 6 of 32") << 32 << 16 << 6 << 55 << 130 << 180;
        // Green only, a quarter: w1 = 55.
        QTest::newRow("unicast only") << 4 << 1 << 0 << 27 << -1 << 100;
        // Yellow from the left edge when there is no unicast flow.
        QTest::newRow("multicast only") << 2 << 0 << 1 << -1 << 50 << 160;
        // Full: both parts fill the width, nothing of the background shows.
        QTest::newRow("full") << 10 << 5 << 5 << 50 << 160 << -1;
        // Parts beyond the total are clipped at the right edge.
        QTest::newRow("past the total") << 2 << 3 << 1 << 200 << -1 << -1;
        // Counts read as unsigned: a huge first part covers the whole bar.
        QTest::newRow("unsigned first part") << 1000 << -1 << 0 << 219 << -1 << -1;
    }

    void bar()
    {
        QFETCH(int, total);
        QFETCH(int, unicast);
        QFETCH(int, multicast);
        QFETCH(int, greenAt);
        QFETCH(int, yellowAt);
        QFETCH(int, emptyAt);

        const QImage image = Render(total, unicast, multicast);
        QCOMPARE(image.size(), QSize(221, 10));
        if (greenAt >= 0)
            QCOMPARE(Pixel(image, greenAt), qRgb(64, 212, 92) & 0xffffff);
        if (yellowAt >= 0)
            QCOMPARE(Pixel(image, yellowAt), qRgb(251, 215, 16) & 0xffffff);
        if (emptyAt >= 0)
            QCOMPARE(Pixel(image, emptyAt), 0u);
    }

    void boundaryBetweenParts()
    {
        // 221 / 32: the green part ends at 110, where the yellow one starts;
        // the yellow part's right edge is at 151.
        const QImage image = Render(32, 16, 6);
        QCOMPARE(Pixel(image, 105), qRgb(64, 212, 92) & 0xffffff);
        QCOMPARE(Pixel(image, 115), qRgb(251, 215, 16) & 0xffffff);
        QCOMPARE(Pixel(image, 147), qRgb(251, 215, 16) & 0xffffff);
        QCOMPARE(Pixel(image, 155), 0u);
    }

    void zeroTotalDrawsNothing_data()
    {
        QTest::addColumn<int>("unicast");
        QTest::addColumn<int>("multicast");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("parts set") << 16 << 6;
        QTest::newRow("huge parts") << -1 << -1;
    }

    void zeroTotalDrawsNothing()
    {
        QFETCH(int, unicast);
        QFETCH(int, multicast);
        const QImage image = Render(0, unicast, multicast);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixel(x, y) & 0xffffff, 0u);
    }

    void resetToZeroClearsTheBar()
    {
        // The panel clears a bar by zeroing both parts and then the total.
        QPaintLabel label;
        label.resize(221, 10);
        label.SetUnicastCount(16);
        label.SetMulticastCount(6);
        label.SetMaxCount(32);
        QCOMPARE(Pixel(label.grab().toImage(), 55), qRgb(64, 212, 92) & 0xffffff);
        label.SetUnicastCount(0);
        label.SetMulticastCount(0);
        label.SetMaxCount(0);
        QCOMPARE(Pixel(label.grab().toImage().convertToFormat(QImage::Format_RGB32), 55), 0u);
    }
};

QTEST_MAIN(tst_QPaintLabel)
#include "tst_QPaintLabel.moc"
