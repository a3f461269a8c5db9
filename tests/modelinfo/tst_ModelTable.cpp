#include "EModelNo.h"
#include "ModelTable.h"
#include "ParameterCatalogue.h"
#include "PortPositionTable.h"
#include "VRDmonitor.h"

#include <QImage>
#include <QSet>
#include <QtTest>

// The model table against what is made from it: every model number has its
// row, and each row's icon, front panel and port positions exist in the
// resource collection the image generator drew, at the sizes the window
// lays its labels on.
class tst_ModelTable : public QObject
{
    Q_OBJECT

private slots:
    void everyNumberHasItsRow();
    void rowImagesWereDrawn_data();
    void rowImagesWereDrawn();
    void namesLeadBackToTheirRow();

private:
    static QImage Resource(const char *name)
    {
        return QImage(QStringLiteral(":/VRDmonitor/Resources/") + QLatin1String(name));
    }
};

void tst_ModelTable::everyNumberHasItsRow()
{
    QVERIFY(!ModelRowOf(ModelNoNone));
    QVERIFY(!ModelRowOf(ModelNoEnd));
    QVERIFY(!ModelRowOf(-1));
    for (int no = ModelNoNone + 1; no < ModelNoEnd; ++no) {
        const ModelRow *row = ModelRowOf(no);
        QVERIFY2(row, qPrintable(QStringLiteral("model %1 has no row").arg(no)));
        QCOMPARE(int(row->no), no);
    }
    QCOMPARE(int(ModelRowsEnd() - ModelRowsBegin()), ModelNoEnd - 1);
}

void tst_ModelTable::rowImagesWereDrawn_data()
{
    QTest::addColumn<int>("no");
    for (int no = ModelNoNone + 1; no < ModelNoEnd; ++no)
        QTest::newRow(qPrintable(QStringLiteral("model %1").arg(no))) << no;
}

void tst_ModelTable::rowImagesWereDrawn()
{
    QFETCH(int, no);
    const ModelRow *row = ModelRowOf(no);
    QVERIFY(row);

    QVERIFY(row->icon && row->iconCaption);
    QCOMPARE(Resource(row->icon).size(), QSize(65, 32));

    if (!IsMakerModel(no)) {
        // Dante devices and unknown models have neither panel nor ports.
        QVERIFY(!row->panelImage);
        QCOMPARE(VRDmonitor::GetPanelImagePathOfModel(no), QString());
        QCOMPARE(row->ports.count, 0);
        QCOMPARE(CapabilityFamilyOf(no), -1);
        QCOMPARE(int(row->dialogGroup), int(DialogGroupNone));
        return;
    }

    QVERIFY(row->panelImage);
    const QImage panel(VRDmonitor::GetPanelImagePathOfModel(no));
    QCOMPARE(panel.size(), QSize(row->panelWidth, row->panelHeight));
    QVERIFY(row->panelHeight <= kPanelSurfaceHeight);

    // Every socket of the panel has a position on the panel, where the
    // window's port label fits inside the image.
    QVERIFY(row->panelPorts >= 1);
    QVERIFY(row->ports.count >= row->panelPorts);
    const int top = (kPanelSurfaceHeight - row->panelHeight) / 2;
    for (int port = 1; port <= row->panelPorts; ++port) {
        const PortPoint *point = GetPortPointRows(no).At(port);
        QVERIFY(point);
        const QRect label(point->x, point->y - kPortLabelTopOffset - top, kPortLabelWidth, kPortLabelHeight);
        QVERIFY2(panel.rect().contains(label), qPrintable(QStringLiteral("port %1").arg(port)));
    }
    if (row->firstFibrePort != 0) {
        QVERIFY(row->fibre != FibreNone);
        QVERIFY(row->firstFibrePort <= row->panelPorts);
    } else {
        QCOMPARE(int(row->fibre), int(FibreNone));
    }

    QVERIFY(CapabilityMatrix(CapabilityFamilyOf(no)));
    QVERIFY(row->dialogGroup != DialogGroupNone);
}

void tst_ModelTable::namesLeadBackToTheirRow()
{
    QSet<QString> names;
    for (const ModelRow *row = ModelRowsBegin(); row != ModelRowsEnd(); ++row) {
        if (!row->name)
            continue;
        const QString name = QString::fromLatin1(row->name);
        QVERIFY2(!names.contains(name), row->name);
        names.insert(name);
        QCOMPARE(ModelNoOfModelName(name), int(row->no));
        QCOMPARE(ModelNameOfModelNo(row->no), name);
    }
    // The numbers no reported name gives.
    for (int no : {int(ModelNoReserved), int(ModelNoDante), int(ModelNoOther)}) {
        QVERIFY(ModelRowOf(no));
        QVERIFY(!ModelRowOf(no)->name);
    }
}

QTEST_MAIN(tst_ModelTable)
#include "tst_ModelTable.moc"
