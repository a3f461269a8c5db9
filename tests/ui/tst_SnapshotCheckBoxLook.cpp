// The device table's snapshot check boxes as a user sees them on the dark
// panel, drawn by a real X server (Xvfb): on, off and disabled each look
// different, and each stands out from its cell. Screenshots of the three
// cells and of the table go to ${TESS_BINARY_DIR}/screenshots.

#include "SelectionTestSupport.h"
#include "XvfbServer.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QTableWidget>
#include <QtTest>

#include <cstdlib>

namespace {

const QByteArray VRD = MakerMac(1), K420 = MakerMac(2);
const QByteArray D1 = DanteMac(1), D2 = DanteMac(2), E1 = OtherMac(2), PC = OtherMac(1);

enum { Snap = 2, Mac = 9 };

QString ScreenshotFolder()
{
    const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
    const QString folder = (binary.isEmpty() ? QDir::currentPath() : binary) + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}

int Luminance(QRgb c) { return (qRed(c) * 299 + qGreen(c) * 587 + qBlue(c) * 114) / 1000; }

// The largest brightness difference between a pixel of the box and the
// cell's own colour around it.
int ContrastWithCell(const QImage &cell, const QRect &box)
{
    const int background = Luminance(cell.pixel(2, 2));
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            most = qMax(most, std::abs(Luminance(cell.pixel(x, y)) - background));
    }
    return most;
}

int DifferentPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y) {
        for (int x = 0; x < qMin(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

} // namespace

class tst_SnapshotCheckBoxLook : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;
    QTableWidget *Table() { return f.DeviceTable(); }
    int Row(const QByteArray &mac) { return f.DeviceTableRow(mac); }

private slots:
    void initTestCase()
    {
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}, {D1, "Stagebox"}, {D2, "Amp"}});
        f.UseAdapter(PC);
        f.SeeVrd1(VRD);
        f.model->ChangeModelName(D1, "Stagebox");
        f.model->ChangeModelName(D2, "Amp");
        f.model->ChangeModelName(E1, "Mixer");
        f.model->ChangeModelSnaplShotEnable(D2);   // off
        f.SetCompTarget(true);
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    void cleanupTestCase() { f.Destroy(); }

    void threeStatesStandApart()
    {
        // Below the KMT420: the VRD1 (a maker's: on and disabled), a Dante
        // device on, one off, and an unknown device on a blue row.
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(K420, 1, VRD), Entry(K420, 3, D1),
                   Entry(K420, 4, D2), Entry(K420, 5, E1, COMPARE_UNKNOW)});
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        QCOMPARE(f.window->GetMACAddressSelectTree(), K420);
        f.window->DispConnectDeviceInfo(K420);
        QCoreApplication::processEvents();

        struct State
        {
            const char *name;
            QByteArray mac;
            bool checked, enabled;
            QImage cell;
            QRect box;
        } states[] = {{"on", D1, true, true, {}, {}},
                      {"off", D2, false, true, {}, {}},
                      {"disabled", VRD, true, false, {}, {}},
                      {"on-blue-row", E1, true, true, {}, {}}};
        const QString folder = ScreenshotFolder();
        for (State &s : states) {
            const int row = Row(s.mac);
            QVERIFY2(row >= 0, s.name);
            QWidget *cellWidget = Table()->cellWidget(row, Snap);
            auto *box = cellWidget->findChild<QCheckBox *>("SnapshotCheckbox");
            QVERIFY(box);
            QCOMPARE(box->isChecked(), s.checked);
            QCOMPARE(box->isEnabled(), s.enabled);
            const QRect cell = Table()->visualRect(Table()->model()->index(row, Snap));
            s.cell = Table()->viewport()->grab(cell).toImage();
            // Where the box's indicator sits within the cell.
            s.box = QRect(box->mapTo(Table()->viewport(), QPoint(0, 0)) - cell.topLeft(), box->size());
            s.box = s.box.intersected(s.cell.rect());
            QVERIFY(s.cell.save(folder + "/snapshot-checkbox-" + s.name + ".png"));
        }
        QVERIFY(Table()->viewport()->grab().save(folder + "/snapshot-checkbox-table.png"));

        // Every box stands out from its cell: a light frame or fill on the
        // dark and the blue rows.
        for (const State &s : states)
            QVERIFY2(ContrastWithCell(s.cell, s.box) >= 120,
                     qPrintable(QString("%1: contrast %2").arg(s.name).arg(ContrastWithCell(s.cell, s.box))));
        // On, off and disabled are three different pictures, not one box
        // with or without a small mark.
        for (int a = 0; a < 3; ++a) {
            for (int b = a + 1; b < 3; ++b) {
                const int differ = DifferentPixels(states[a].cell.copy(states[a].box), states[b].cell.copy(states[b].box));
                QVERIFY2(differ >= 40, qPrintable(QString("%1 / %2: %3 pixels differ")
                                                      .arg(states[a].name, states[b].name).arg(differ)));
            }
        }
    }
};

int main(int argc, char **argv)
{
    XvfbServer x;
    XvfbServer::UseForThisProcess(x);
    int rc = 0;
    {
        QApplication app(argc, argv);
        tst_SnapshotCheckBoxLook test;
        rc = QTest::qExec(&test, argc, argv);
    }
    return rc;
}

#include "tst_SnapshotCheckBoxLook.moc"
