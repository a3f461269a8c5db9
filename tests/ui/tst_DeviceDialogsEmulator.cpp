// The device dialogs against the switch emulator in a network namespace, on
// Xvfb, through the real facade and store: the address line, the IP address
// dialog accepted and refused (with the address on the wire), and the
// firmware update: a busy start, completion with the image the switch
// received, aborts in the waiting and the transfer state, a failing block
// and a refused end block.

#include "CSnapshot.h"
#include "EmulatorRig.h"
#include "FirmwareUpdateDialog.h"
#include "IpAddressDialog.h"
#include "ModalDriver.h"
#include "SlaveSettingDialog.h"
#include "TestSkip.h"
#include "WindowRig.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kIpFailed = QString::fromUtf8("IPアドレスの設定に失敗しました。");
const QString kIpDone = QString::fromUtf8("IPアドレスを設定しました。");
const QString kFwFailed = QString::fromUtf8("ファームウェア更新に失敗しました。");
const QString kAbort = QString::fromUtf8("ファームウェア更新中断");

// The store's progress path ends here: the window's own emitter needs the
// real window, this one emits on the dialog the test keeps in the fake.
void EmitOnDialog(SlaveSettingDialog *dialog, int status) { emit dialog->NotifyStatusFWUpdate(status); }

template <class T> T *W(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

QString Hex(const QByteArray &text) { return QString::fromLatin1(text.toHex()); }

} // namespace

class tst_DeviceDialogsEmulator : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    EmulatorRig m_rig{QStringLiteral("dlg")};
    std::unique_ptr<CSnapshot> m_snapshot;

    QByteArray Sw(int n) { return EmulatorRig::MakerSwitchMac(n); }
    QString SwText(int n) { return SwitchEmulatorProcess::MacText(Sw(n)); }
    void Emu(const QString &command) { QVERIFY2(m_rig.Emu(command), qPrintable(command)); }
    int Logged(const QString &pattern) { return m_rig.emulator.Count(QRegularExpression(pattern)); }

    void ChooseFile(firmupdatedialog *dialog, const QString &path)
    {
        ModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog *fd) {
            fd->findChild<QLineEdit *>("fileNameEdit")->setText(path);
            QMetaObject::invokeMethod(fd, "accept");
        });
        W<QPushButton>(dialog, "pushButtonFileSelect")->click();
        QVERIFY(driver.Done());
    }

private slots:
    void initTestCase()
    {
        RequireRootOrSkip();
        QVERIFY(m_files.isValid());
        QString error;
        QVERIFY2(m_rig.Start(2, &error), qPrintable(error));
        Emu("model 1 KMT420-8G");
        Emu("model 2 KMT430-8G");
        const QList<NetworkSearchReply> replies = m_rig.Search(2, 3000);
        QCOMPARE(replies.size(), 2);
        for (const NetworkSearchReply &r : replies)
            m_rig.info->SetModelDataInfoList(r);
        QCOMPARE(int(m_rig.info->GetModelNo(Sw(1))), 6);
        QCOMPARE(int(m_rig.info->GetModelNo(Sw(2))), 9);
        m_snapshot = std::make_unique<CSnapshot>();
        m_rig.window.SetSnapshot(m_snapshot.get());
        CModelInfo::SetFwStatusEmitter(&EmitOnDialog);
    }

    void cleanupTestCase()
    {
        CModelInfo::SetFwStatusEmitter(nullptr);
        m_rig.window.SetSnapshot(nullptr);
        m_rig.Stop();
        m_snapshot.reset();
    }

    // The switch's current address as it sends it; empty when it reports
    // none; "----" when the read fails. The label edit and Escape.
    void addressLineAndEdits()
    {
        const struct {
            const char *setup;
            const char *line;
        } cases[] = {
            {"param 2 0x1013 0 * text 192.168.0.20", "192.168.0.20"},
            {"param 2 0x1013 0 * status 6", ""},
            {"param 2 0x1013 0 * status 7", "----"},
        };
        for (const auto &c : cases) {
            Emu(c.setup);
            SlaveSettingDialog dialog(Sw(2), 9, true, nullptr);
            QCOMPARE(W<QLineEdit>(&dialog, "lineEditIPAddress")->text(), QString(c.line));
        }
        SlaveSettingDialog dialog(Sw(2), 9, true, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No window manager on the test's display makes it active.
        QApplication::setActiveWindow(&dialog);
        QLineEdit *label = W<QLineEdit>(&dialog, "lineEdit_ModelLabel");
        label->setFocus();
        QTest::keyClicks(label, "monitor desk");
        QTest::keyClick(label, Qt::Key_Escape);
        QCOMPARE(label->text(), QString());
        QVERIFY(dialog.isVisible());
        QTest::keyClicks(label, "monitor desk");
        QTest::keyClick(label, Qt::Key_Tab);
        QCOMPARE(m_rig.info->GetModelLabel(Sw(2)), QString("monitor desk"));
        QVERIFY2(dialog.windowTitle().contains(QString::fromUtf8("(\u2068monitor desk\u2069)")), qPrintable(dialog.windowTitle()));
    }

    // An accepting switch: the information box, the dialog closes, the
    // line shows the address read again. A refusing one (status 6): the
    // warning, the dialog stays. Both addresses on the wire.
    void ipAddressAcceptedAndRefused()
    {
        Emu("param 2 0x1013 0 * text 192.168.0.20");
        Emu("param 2 0x1013 1 0 text static 192.168.0.20/24");
        const QString sent = QStringLiteral("^rx sw=%1 index=2 pdu=8 .* op=[01] id=0x1013 value=oct:%2 idx=1")
                                 .arg(SwText(2));
        QStringList boxes;
        QString filled;
        bool stayedOpen = false;
        SlaveSettingDialog dialog(Sw(2), 9, true, nullptr);
        QCOMPARE(W<QLineEdit>(&dialog, "lineEditIPAddress")->text(), QString("192.168.0.20"));
        auto answer = [&](QMessageBox *b) {
            boxes << b->text();
            b->button(QMessageBox::Ok)->click();
        };
        auto typeAndOk = [&](ipaddrsetdialog *d, const char *last) {
            filled.clear();
            for (const char *n : {"lineEditIpAddr1", "lineEditIpAddr2", "lineEditIpAddr3", "lineEditIpAddr4",
                                  "lineEditSubnet1", "lineEditSubnet2", "lineEditSubnet3", "lineEditSubnet4"})
                filled += W<QLineEdit>(d, n)->text() + " ";
            W<QLineEdit>(d, "lineEditIpAddr4")->setText(last);
            W<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        };

        ModalDriver driver;
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { W<QPushButton>(d, "pushButtonDispIPSetting")->click(); });
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            Emu("param 2 0x1013 0 * text 192.168.0.21");   // what the switch reports once it took it
            typeAndOk(d, "21");
        });
        driver.On<QMessageBox>(answer);
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { d->reject(); }, [](SlaveSettingDialog *d) {
            return W<QLineEdit>(d, "lineEditIPAddress")->text() == "192.168.0.21";
        });
        dialog.exec();
        QVERIFY(driver.Done());
        QCOMPARE(boxes, QStringList{kIpDone});
        QCOMPARE(filled, QString("192 168 0 20 255 255 255 0 "));
        QCOMPARE(Logged(sent.arg(Hex("192.168.0.21/24"))), 1);

        // Refused: the switch answers the set with status 6.
        boxes.clear();
        Emu("param 2 0x1013 1 0 text static 192.168.0.21/24");
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { W<QPushButton>(d, "pushButtonDispIPSetting")->click(); });
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            Emu("param 2 0x1013 1 0 status 6");
            typeAndOk(d, "22");
        });
        driver.On<QMessageBox>(answer);
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            stayedOpen = d->isVisible() && W<QLineEdit>(d, "lineEditIpAddr4")->text() == "22";
            d->reject();
        });
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { d->reject(); });
        dialog.exec();
        QVERIFY(driver.Done());
        QCOMPARE(boxes, QStringList{kIpFailed});
        QVERIFY(stayedOpen);
        QCOMPARE(Logged(sent.arg(Hex("192.168.0.22/24"))), 1);
    }

    void firmwareUpdate()
    {
        QByteArray image(5000, Qt::Uninitialized);
        for (char &c : image)
            c = char(QRandomGenerator::global()->generate());
        const QString path = m_files.filePath("KMT420.bin");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(image), qint64(image.size()));
        }
        const QString digest = QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());

        SlaveSettingDialog settings(Sw(1), 6, true, nullptr);
        m_rig.window.SetSlaveSettingDialog(&settings);
        ModalDriver driver;
        driver.On<firmupdatedialog>([&](firmupdatedialog *fw) {
            FirmwareSteps(fw, path, digest);
            if (fw->GetState() <= firmupdatedialog::StateLoaded)
                fw->close();
            else
                fw->done(QDialog::Rejected);   // after a failed step
        });
        W<QPushButton>(&settings, "pushButtonUpdate")->click();
        QVERIFY(driver.Done());
        QTRY_VERIFY_WITH_TIMEOUT(!m_rig.facade->IsFirmwareUpdateRunning(), 5000 * kSlack);
        m_rig.window.SetSlaveSettingDialog(nullptr);
    }

private:
    void FirmwareSteps(firmupdatedialog *fw, const QString &path, const QString &digest)
    {
        QPushButton *update = W<QPushButton>(fw, "pushButtonUpdate");
        QProgressBar *bar = W<QProgressBar>(fw, "progressBar");
        QStringList boxes;
        ModalDriver answer;
        auto answerBox = [&] {
            answer.On<QMessageBox>([&](QMessageBox *b) {
                boxes << b->text();
                b->button(QMessageBox::Ok)->click();
            });
        };
        auto waitState = [&](int state, int ms) { return WaitInEventLoop([&] { return fw->GetState() == state; }, ms * kSlack); };
        const QString sw = SwText(1);

        QVERIFY(!update->isEnabled());
        ChooseFile(fw, path);
        QVERIFY(update->isEnabled());

        // A busy start (twice), then every block and the acknowledged end
        // block: back to state 1 without a box, the switch holds the image.
        Emu("fwstart 1 2 0");
        m_rig.emulator.MarkLog();
        update->click();
        QCOMPARE(fw->GetState(), 2);
        QCOMPARE(update->text(), kAbort);
        QVERIFY(waitState(1, 8000));
        QVERIFY(boxes.isEmpty());
        QVERIFY(bar->isHidden());
        QCOMPARE(Logged(QStringLiteral("^rx sw=%1 .*pdu=2 ").arg(sw)), 3);
        QCOMPARE(Logged(QStringLiteral("^rx fw-end sw=%1 block=10 bytes=5000 sha256=%2 status=0").arg(sw, digest)), 1);

        // An abort while the start waits on a busy switch.
        Emu("fwstart 1 1000 0");
        m_rig.emulator.MarkLog();
        update->click();
        QVERIFY(m_rig.emulator.WaitFor(QRegularExpression(QStringLiteral("^rx sw=%1 .*pdu=2 ").arg(sw)), 1, 3000 * kSlack));
        QCOMPARE(fw->GetState(), 2);
        update->click();   // returns once the transfer thread has ended
        QVERIFY(waitState(1, 2000));
        QVERIFY(boxes.isEmpty());
        QVERIFY(!m_rig.facade->IsFirmwareUpdateRunning());
        Emu("fwstart 1 0 0");

        // An abort during the blocks (block 3 answers busy once, a pause):
        // Escape and close do nothing meanwhile.
        Emu("fwblock 1 0 3");
        m_rig.emulator.MarkLog();
        update->click();
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 3 && bar->value() >= 1536; }, 3000 * kSlack));
        QCOMPARE(update->text(), kAbort);
        QTest::keyClick(fw, Qt::Key_Escape);
        QVERIFY(!fw->close());
        QVERIFY(fw->isVisible());
        update->click();
        QVERIFY(waitState(1, 2000));
        QVERIFY(boxes.isEmpty());
        QCOMPARE(Logged(QStringLiteral("^rx fw-end sw=%1 ").arg(sw)), 0);
        Emu("fwblock 1 0");

        // A switch that fails a block, and one that refuses the end block:
        // the failure box, never success.
        for (const char *fault : {"fwblock 1 7", "fwend 1 7"}) {
            Emu(fault);
            answerBox();
            update->click();
            QVERIFY2(WaitInEventLoop([&] { return fw->GetState() == 1 && answer.Done(); }, 5000 * kSlack), fault);
            QCOMPARE(boxes, QStringList{kFwFailed});
            boxes.clear();
        }
        Emu("fwblock 1 0");
        Emu("fwend 1 0");
    }
};

TESS_XVFB_TEST_MAIN(tst_DeviceDialogsEmulator)

#include "tst_DeviceDialogsEmulator.moc"
