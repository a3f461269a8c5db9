// The window's device-settings button: it opens the selected device's
// settings dialog with its model's group and snapshot flag, keeps the dialog
// for the firmware progress while it runs, and forgets it afterwards.

#include "../tree/SelectionTestSupport.h"
#include "ModalDriver.h"
#include "SlaveSettingDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtTest>

// Each data row builds a fresh window, optionally reports a VRD1 switch, selects a device and
// clicks the settings button. The click blocks while the modal dialog runs, so a handler
// registered beforehand with the driver inspects the dialog, copies what it finds into locals and
// closes it. The checks on those locals follow once the click has returned.
class tst_DeviceSettingsButton : public QObject
{
    Q_OBJECT

private:
    SelectionFixture f;

private slots:
    // Qt Test calls this before every data row, so a flag changed or a switch seen in one row does
    // not carry over to the next.
    void init() { f.Create({{MakerMac(1), "VRD1-16"}, {MakerMac(2), "KMT420-8G"}, {MakerMac(3), "KMT430-8G"}}); }
    void cleanup() { f.Destroy(); }

    void opensTheSelectedDevicesDialog_data()
    {
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("vrd1Seen");
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<bool>("ip");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("KMT420: firmware") << 2 << true << true << false << false;
        QTest::newRow("KMT430: address") << 3 << true << false << true << true;
        // No VRD1 switch seen: the window hands out no selected MAC, and
        // the dialog shows neither group.
        QTest::newRow("no selected MAC") << 2 << false << false << false << true;
    }
    void opensTheSelectedDevicesDialog()
    {
        QFETCH(int, device);
        QFETCH(bool, vrd1Seen);
        QFETCH(bool, firmware);
        QFETCH(bool, ip);
        QFETCH(bool, snapshot);
        const QByteArray mac = MakerMac(device);
        f.model->ChangeModelName(mac, device == 2 ? "KMT420-8G" : "KMT430-8G");   // its label record
        // The snapshot flag starts on; only the KMT420 row, which expects an unchecked box,
        // changes it here.
        if (!snapshot)
            f.model->ChangeModelSnaplShotEnable(mac);
        if (vrd1Seen)
            f.SeeVrd1(MakerMac(1));
        f.window->SetSelectMACAddress(mac);

        SlaveSettingDialog *seen = nullptr;
        bool kept = false;
        bool firmwareShown = false, ipShown = false, checked = false;
        ModalDriver driver;
        driver.On<SlaveSettingDialog>([&](SlaveSettingDialog *d) {
            seen = d;
            kept = f.window->GetSlaveSettingDialog() == d;
            // isHidden() reports the group's own hidden state, so the result does not depend on
            // whether its parents are on screen.
            firmwareShown = !d->findChild<QGroupBox *>("groupBoxFirmware1")->isHidden();
            ipShown = !d->findChild<QGroupBox *>("groupBoxIPAddressSet")->isHidden();
            checked = d->findChild<QCheckBox *>("checkBoxSnapshotUse")->isChecked();
            QVERIFY(!(d->windowFlags() & Qt::WindowContextHelpButtonHint));
            // Ends the modal loop so that click() below can return.
            d->reject();
        });
        // Empty before the click, so a match in the handler shows that the click stored the
        // dialog.
        QVERIFY(!f.window->GetSlaveSettingDialog());
        f.window->Widget<QPushButton>("pushButtonBaseSetting")->click();
        QVERIFY(driver.Done());
        // Only tested for null, since the dialog has closed by now.
        QVERIFY(seen);
        QVERIFY(kept);
        QCOMPARE(firmwareShown, firmware);
        QCOMPARE(ipShown, ip);
        QCOMPARE(checked, snapshot);
        QVERIFY(!f.window->GetSlaveSettingDialog());
    }
};

QTEST_MAIN(tst_DeviceSettingsButton)
#include "tst_DeviceSettingsButton.moc"
