// The detail text of the selected device, line by line: a switch with and
// without its optional values, the power-saving words by model, a Dante
// device and another maker model; the reader's place kept across updates;
// the nothing-selected state.

#include "SelectionTestSupport.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

namespace {

// Checks the device detail text at two levels: the strings that the window's Create functions
// return, compared line by line, and what the plain text box holds after a display call, a click
// or the update signal. Expected values are first put into the model or snapshot store of one
// shared fixture, then read back through the real window. Since that fixture lives for the whole
// run, labels and details stored by one test are still there in the next.
const QByteArray VRD = MakerMac(1), K420 = MakerMac(2), K430 = MakerMac(3), OTHER = MakerMac(4);
const QByteArray D1 = DanteMac(1), PC = OtherMac(1), E1 = OtherMac(2);

// Decodes explicitly as UTF-8, so the Japanese literals must reach the program as UTF-8 bytes for
// the comparisons to hold.
QString J(const char *text) { return QString::fromUtf8(text); }

} // namespace

// Qt Test runs the slots in the order of declaration, and that order matters: the label "FOH rack"
// stored for K420 in the first test is what the last one expects after its click.
class tst_DeviceDetailText : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

    QPlainTextEdit *Box() { return f.window->Widget<QPlainTextEdit>("plainTextEditDetailInfo"); }
    // Address, serial number and revision are fixed, so tests differ just in the optional values.
    // For energy, fan and temperature, -1 means not known and leaves the line out, while 0 is a
    // real value that is shown.
    void SetDetail(const QByteArray &mac, int energy, int fan, const QList<int> &rpms, int temperature)
    {
        ModelDetailInfo detail;
        detail.SetIpAddress("192.168.0.10");
        detail.SetSerialNo("S1001");
        detail.SetFirmRevision("1.02");
        detail.SetEnergySaving(energy);
        detail.SetFanStatus(fan);
        detail.SetFanRpmList(rpms);
        detail.SetTemperature(temperature);
        f.model->SetModelDetailInfo(mac, detail);
    }

private slots:
    void initTestCase()
    {
        // The names registered here decide the wording later, such as the power-saving words. PC
        // and E1 are left out on purpose, which makes E1 the unrecognised device in otherKinds.
        f.Create({{VRD, "VRD1-16"}, {K420, "KMT420-8G"}, {K430, "KMT430-8G"}, {OTHER, "KMX-1"}, {D1, "Stagebox"}});
        f.UseAdapter(PC);
        // Without a VRD1-series answer a click on a device is refused, so the click in
        // updateAndNothingSelected depends on this.
        f.SeeVrd1(VRD);
    }
    void cleanupTestCase() { f.Destroy(); }

    // Nothing optional known: nine lines, the snapshot line last, no line
    // feed at the end; the MAC in lower-case colon hex.
    void switchWithNothingOptional()
    {
        f.model->ChangeModelName(K420, "KMT420-8G");
        f.model->ChangeModelLabel(K420, "FOH rack");
        // One fan speed is given although the fan status is -1: the speed lines depend on a known
        // status, so 1200 must not appear.
        SetDetail(K420, -1, -1, {1200}, -1);
        const QString text = f.window->CreateInfoSwitchDevice(K420);
        QCOMPARE(text.split('\n'),
                 (QStringList{J("ラベル：FOH rack"), J("機種名：KMT420-8G"), J("コメント："), J("メーカー："),
                              J("IPアドレス：192.168.0.10"), J("MACアドレス：a4:c1:e0:00:00:02"),
                              J("シリアル番号：S1001"), J("ファームウェア：1.02"), J("スナップショット機能：On")}));
        f.model->ChangeModelSnaplShotEnable(K420);
        QVERIFY(f.window->CreateInfoSwitchDevice(K420).endsWith(J("スナップショット機能：Off")));
        // The call toggles, so this second one puts the snapshot setting back to On for the tests
        // that follow.
        f.model->ChangeModelSnaplShotEnable(K420);
    }

    void optionalLines_data()
    {
        QTest::addColumn<QByteArray>("mac");
        QTest::addColumn<int>("energy");
        QTest::addColumn<int>("fan");
        QTest::addColumn<QList<int>>("rpms");
        QTest::addColumn<int>("temperature");
        QTest::addColumn<QStringList>("tail");
        // Zeros are values, not gaps: the second fan gives "0rpm" and the temperature "0℃". Fans
        // are numbered from 1 in list order.
        QTest::newRow("fan abnormal, two fans, 0 degrees")
            << K430 << -1 << 1 << QList<int>{3000, 0} << 0
            << QStringList{J("ファンの状態：異常"), J("ファン1回転数：3000rpm"), J("ファン2回転数：0rpm"), J("内部温度：0℃")};
        QTest::newRow("fan normal") << K430 << -1 << 0 << QList<int>{} << -1 << QStringList{J("ファンの状態：正常")};
        // The same value 1 reads as economy mode here but as plain "on" for the KMT430 below.
        QTest::newRow("economy mode on a KMT420") << K420 << 1 << -1 << QList<int>{} << 41
                                                  << QStringList{J("省電力機能：エコノミーモード"), J("内部温度：41℃")};
        QTest::newRow("normal mode on a KMT420") << K420 << 0 << -1 << QList<int>{} << -1
                                                 << QStringList{J("省電力機能：ノーマルモード")};
        QTest::newRow("on for a KMT430") << K430 << 1 << -1 << QList<int>{} << -1 << QStringList{J("省電力機能：有効")};
        QTest::newRow("off for a VRD1") << VRD << 0 << -1 << QList<int>{} << -1 << QStringList{J("省電力機能：無効")};
        QTest::newRow("a value without a word") << VRD << 2 << -1 << QList<int>{} << -1
                                                << QStringList{J("省電力機能：")};
    }

    void optionalLines()
    {
        QFETCH(QByteArray, mac);
        QFETCH(int, energy);
        QFETCH(int, fan);
        QFETCH(QList<int>, rpms);
        QFETCH(int, temperature);
        QFETCH(QStringList, tail);
        SetDetail(mac, energy, fan, rpms, temperature);
        const QStringList lines = f.window->CreateInfoSwitchDevice(mac).split('\n');
        // The tail follows the nine fixed lines: the first row has four optional lines, so 13 in
        // total. An unexpected extra line fails here too.
        QCOMPARE(lines.size(), 9 + tail.size());
        // Index 8 is the ninth line. Just its heading is compared, so the On or Off state does not
        // matter.
        QVERIFY(lines.at(8).startsWith(J("スナップショット機能：")));
        QCOMPARE(lines.mid(9), tail);
    }

    void powerSavingWithoutModel()
    {
        // The line brings its own leading line feed, which is why the whole text never ends in
        // one. A model number without a wording keeps the heading with nothing after it, whereas
        // -1 in the last check gives no line at all.
        QCOMPARE(f.window->CreateLinePowerSaving(14, 1), J("\n省電力機能："));
        QCOMPARE(f.window->CreateLinePowerSaving(0, 0), J("\n省電力機能："));
        QCOMPARE(f.window->CreateLinePowerSaving(12, 1), J("\n省電力機能：有効"));
        QCOMPARE(f.window->CreateLinePowerSaving(6, -1), QString());
    }

    // A Dante device and another maker model: label, model name, comment,
    // maker, MAC and snapshot; an unrecognised device: nothing.
    void otherKinds()
    {
        f.snapshot->ChangeModelComment(D1, "stage box");
        const QStringList dante = f.window->CreateInfoDanteDevice(D1).split('\n');
        QCOMPARE(dante, (QStringList{J("ラベル："), J("機種名："), J("コメント：stage box"), J("メーカー："),
                                     J("MACアドレス：00:1d:c1:00:00:01"), J("スナップショット機能：On")}));
        f.window->DispDetailInfoDevice(OTHER, true);
        QCOMPARE(Box()->toPlainText().split('\n').size(), 6);
        // The box still holds the six lines of the device before, so this also proves that old
        // text is removed.
        f.window->DispDetailInfoDevice(E1, true);
        QVERIFY(Box()->toPlainText().isEmpty());
    }

    // An update of the shown device keeps the reader's place; a new
    // selection starts at the top.
    void scrollPositionKeptOnUpdate()
    {
        QList<int> fans;
        for (int i = 0; i < 20; ++i)
            fans << 2500;
        // Twenty fans make the text 32 lines long: nine fixed, power saving, fan status, twenty
        // speeds and the temperature. With the small box below, that leaves room to scroll.
        SetDetail(K430, 1, 1, fans, 40);
        Box()->resize(120, 60);
        f.window->DispDetailInfoDevice(K430, true);
        QScrollBar *bar = Box()->verticalScrollBar();
        // A scroll bar clamps its value to the maximum, so without this check a short text could
        // make the comparisons below meaningless.
        QVERIFY(bar->maximum() > 2);
        bar->setValue(2);
        // The second argument tells an update (false) from a new selection (true).
        f.window->DispDetailInfoDevice(K430, false);
        QCOMPARE(bar->value(), 2);
        f.window->DispDetailInfoDevice(K430, true);
        QCOMPARE(bar->value(), 0);
    }

    // The update signal redraws the selected device's text; selecting
    // nothing clears the tree, the text, the buttons and the table.
    void updateAndNothingSelected()
    {
        f.Refresh({Entry(VRD, 1, PC), Entry(VRD, 2, K420), Entry(K420, 1, VRD), Entry(K420, 3, E1)});
        f.window->SelectTree(QByteArray(), true);
        f.Click(K420);
        QVERIFY(Box()->toPlainText().startsWith(J("ラベル：FOH rack")));
        f.model->ChangeModelLabel(K420, "Monitor rack");
        emit f.window->NotifyDetailDevInfoUpdate();
        QVERIFY(Box()->toPlainText().startsWith(J("ラベル：Monitor rack")));
        // Makes sure there are rows to lose, or the zero count below would prove nothing.
        QVERIFY(f.window->Widget<QTableWidget>("tableWidget")->rowCount() > 0);

        f.window->DispNoSelectTree();
        QCOMPARE(f.window->Tree()->topLevelItemCount(), 0);
        QVERIFY(Box()->toPlainText().isEmpty());
        QCOMPARE(f.window->Widget<QTableWidget>("tableWidget")->rowCount(), 0);
        QVERIFY(f.window->Widget<QPushButton>("pushButtonBaseSetting")->isHidden());
        QVERIFY(f.window->Widget<QWidget>("widgetDANTEImage")->isHidden());
        QVERIFY(f.window->Widget<QLabel>("labelGetDateTime")->text().isEmpty());
        // An update arriving after the selection has ended must not bring the K420 text back.
        emit f.window->NotifyDetailDevInfoUpdate();
        QVERIFY(Box()->toPlainText().isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The include below it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_DeviceDetailText)
#include "tst_DeviceDetailText.moc"
