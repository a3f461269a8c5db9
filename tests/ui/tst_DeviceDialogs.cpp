// The switch settings dialog, the IP address dialog and the firmware update
// dialog through their real widgets, on the real device store and snapshot
// and a scripted facade; and the window's device-settings button.

#include "CModelInfo.h"
#include "CSnapshot.h"
#include "DebugLines.h"
#include "FakeMainWindow.h"
#include "FakeNetworkController.h"
#include "FirmwareUpdateDialog.h"
#include "FolderPath.h"
#include "IpAddressDialog.h"
#include "ModalDriver.h"
#include "ModelCommentInfo.h"
#include "NetworkSearchReply.h"
#include "SlaveSettingDialog.h"
#include "TerminalControls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cstring>
#include <memory>
#include <thread>

namespace {

QByteArray Mac(int n) { return QByteArray::fromHex("a4c1e0000100") + QByteArray(1, char(n)); }
QByteArray SwitchMac(int n) { return Mac(n).right(6); }
const unsigned char *Raw(const QByteArray &mac) { return reinterpret_cast<const unsigned char *>(mac.constData()); }

const QString kIpFailed = QString::fromUtf8("IPアドレスの設定に失敗しました。");
const QString kIpDone = QString::fromUtf8("IPアドレスを設定しました。");
const QString kFwFailed = QString::fromUtf8("ファームウェア更新に失敗しました。");
const QString kUpdate = QString::fromUtf8("更新");
const QString kAbort = QString::fromUtf8("ファームウェア更新中断");
const QString kAborting = QString::fromUtf8("ファームウェア更新中断処理中");

template <class T> T *W(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

} // namespace

class tst_DeviceDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    std::unique_ptr<FakeMainWindow> m_window;
    std::unique_ptr<FakeNetworkController> m_facade;
    std::unique_ptr<CModelInfo> m_model;
    std::unique_ptr<CSnapshot> m_snapshot;

    // A switch the store has seen in a search reply, so it has a label record.
    void See(const QByteArray &mac, const char *model, const QByteArray &systemName = "sys")
    {
        NetworkSearchReply reply{};
        std::memcpy(reply.mac, mac.constData(), 6);
        std::strcpy(reply.modelName, model);
        std::strcpy(reply.systemName, systemName.constData());
        reply.portCount = 8;
        m_model->SetModelDataInfoList(reply);
        m_facade->AddSwitch(mac, model, systemName, 8);
    }
    QString WriteFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Chooses `path` in the file dialog that the file button opens; the
    // dialog's folder and filter go to `folder` and `filters`.
    void ChooseFile(firmupdatedialog &dialog, const QString &path, QString *folder = nullptr,
                    QStringList *filters = nullptr)
    {
        ModalDriver driver;
        driver.On<QFileDialog>([&](QFileDialog *fd) {
            if (folder)
                *folder = fd->directory().absolutePath();
            if (filters)
                *filters = fd->nameFilters();
            if (path.isEmpty()) {
                fd->reject();
                return;
            }
            // As typed into the file name line, the dialog's own way in.
            QLineEdit *name = fd->findChild<QLineEdit *>("fileNameEdit");
            QVERIFY(name);
            name->setText(path);
            QMetaObject::invokeMethod(fd, "accept");
        });
        W<QPushButton>(&dialog, "pushButtonFileSelect")->click();
        QVERIFY(driver.Done());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName("Kalvex");
        QCoreApplication::setApplicationName("Tessavo");
        QDir().mkpath(GetFolderPath(FolderUserData));
        QDir().mkpath(GetFolderPath(FolderDocuments));
    }

    void init()
    {
        QFile::remove(CSnapshot::GetSnapshotFilePath());
        QFile::remove(CModelInfo::GetLabelSettingFilePath());
        m_window = std::make_unique<FakeMainWindow>();
        m_facade = std::make_unique<FakeNetworkController>();
        m_model = std::make_unique<CModelInfo>();
        m_snapshot = std::make_unique<CSnapshot>();
        m_window->SetNetworkController(m_facade.get());
        m_window->SetModelInfo(m_model.get());
        m_window->SetSnapshot(m_snapshot.get());
    }

    void cleanup()
    {
        m_window->SetSnapshot(nullptr);
        m_window->SetModelInfo(nullptr);
        m_window->SetNetworkController(nullptr);
        m_snapshot.reset();
        m_model.reset();
        m_facade.reset();
        m_window.reset();
    }

    // ---- Switch settings dialog ----

    void settingsGroupsAndAddressLine_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<int>("modelNo");
        QTest::addColumn<bool>("useMac");
        QTest::addColumn<QString>("address");   // "!" a failing read
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<bool>("ip");
        QTest::addColumn<QString>("line");
        QTest::newRow("VRD1-16") << QByteArray("VRD1-16") << 3 << true << "192.168.0.3" << false << true << "192.168.0.3";
        QTest::newRow("KMT410-8G") << QByteArray("KMT410-8G") << 4 << true << "" << true << false << "";
        QTest::newRow("KMT420-8G") << QByteArray("KMT420-8G") << 6 << true << "" << true << false << "";
        QTest::newRow("KMT420-8PoE") << QByteArray("KMT420-8PoE") << 8 << true << "" << true << false << "";
        QTest::newRow("KMT430-16G") << QByteArray("KMT430-16G") << 10 << true << "10.0.0.7" << false << true << "10.0.0.7";
        QTest::newRow("no value") << QByteArray("KMT430-16G") << 10 << true << "" << false << true << "";
        QTest::newRow("read fails") << QByteArray("KMT430-24G") << 11 << true << "!" << false << true << "----";
        QTest::newRow("HTQ50") << QByteArray("HTQ50") << 12 << true << "10.0.0.9" << false << true << "10.0.0.9";
        QTest::newRow("controls in the switch's text") << QByteArray("KMT430-16G") << 10 << true
                                                        << "10.0.0.7\x1b[2J\x07\x7f" << false << true << "10.0.0.7 [2J  ";
        QTest::newRow("no model") << QByteArray("X") << 0 << true << "" << false << false << "";
        QTest::newRow("empty MAC") << QByteArray("KMT430-16G") << 10 << false << "" << false << false << "";
    }
    void settingsGroupsAndAddressLine()
    {
        QFETCH(QByteArray, model);
        QFETCH(int, modelNo);
        QFETCH(bool, useMac);
        QFETCH(QString, address);
        QFETCH(bool, firmware);
        QFETCH(bool, ip);
        QFETCH(QString, line);
        const QByteArray mac = SwitchMac(1);
        See(mac, model.constData());
        if (address == "!")
            m_facade->SetFailure(mac, "GetApIpVlanAddress", 0x50000002);
        else
            m_facade->SetText(mac, "GetApIpVlanAddress", 0, address.toLatin1());
        SlaveSettingDialog dialog(useMac ? mac : QByteArray(), modelNo, true, nullptr);
        QCOMPARE(W<QGroupBox>(&dialog, "groupBoxFirmware1")->isHidden(), !firmware);
        QCOMPARE(W<QGroupBox>(&dialog, "groupBoxIPAddressSet")->isHidden(), !ip);
        QVERIFY(!W<QGroupBox>(&dialog, "groupBox")->isHidden());
        QCOMPARE(W<QLineEdit>(&dialog, "lineEditIPAddress")->text(), line);
        // Only the address group asks the switch.
        QCOMPARE(m_facade->CallCount("GetApIpVlanAddress"), ip ? 1 : 0);
        if (ip)
            QVERIFY(W<QLineEdit>(&dialog, "lineEditIPAddress")->isReadOnly());
        QCOMPARE(dialog.minimumHeight(), 245);
        QCOMPARE(dialog.maximumHeight(), 245);
        if (useMac)
            QCOMPARE(dialog.windowTitle(), QString::fromUtf8("機器設定-[\u2068%1\u2069]").arg(m_model->GetTreeDispName(mac)));
    }

    void snapshotFlagIsShownOnly()
    {
        const QByteArray mac = SwitchMac(2);
        See(mac, "KMT420-8G");
        for (bool flag : {true, false}) {
            SlaveSettingDialog dialog(mac, 6, flag, nullptr);
            QCheckBox *box = W<QCheckBox>(&dialog, "checkBoxSnapshotUse");
            QCOMPARE(box->isChecked(), flag);
            QVERIFY(!box->isEnabled());
        }
    }

    // The label and the comment are stored when editing finishes; Escape
    // takes the typed text back and keeps the dialog open; the window is
    // asked to redraw.
    void labelAndCommentEdits()
    {
        const QByteArray mac = SwitchMac(3);
        See(mac, "KMT420-8G");
        m_model->ChangeModelLabel(mac, "stage left");
        m_snapshot->ChangeModelComment(mac, "rack 2");
        SlaveSettingDialog dialog(mac, 6, true, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QLineEdit *label = W<QLineEdit>(&dialog, "lineEdit_ModelLabel");
        QLineEdit *comment = W<QLineEdit>(&dialog, "lineEdit_ModelComment");
        QCOMPARE(label->text(), QString("stage left"));
        QCOMPARE(comment->text(), QString("rack 2"));
        QCOMPARE(label->maxLength(), 128);

        QSignalSpy detail(m_window.get(), &FakeMainWindow::NotifyDetailDevInfoUpdate);
        QSignalSpy network(m_window.get(), &FakeMainWindow::NotifyNetworkStateUpdate);
        QSignalSpy messages(m_window.get(), &FakeMainWindow::NotifyNotifyMessageDispRequest);

        // Escape after typing: the stored label comes back, nothing stored,
        // the dialog stays.
        label->setFocus();
        label->selectAll();
        QTest::keyClicks(label, "typed");
        QTest::keyClick(label, Qt::Key_Escape);
        QCOMPARE(label->text(), QString("stage left"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_model->GetModelLabel(mac), QString("stage left"));

        // Leaving the edit stores the label; the title carries it.
        label->selectAll();
        QTest::keyClicks(label, "FOH");
        QTest::keyClick(label, Qt::Key_Tab);
        QCOMPARE(m_model->GetModelLabel(mac), QString("FOH"));
        QVERIFY2(dialog.windowTitle().endsWith(QString::fromUtf8("(\u2068FOH\u2069)\u2069]")), qPrintable(dialog.windowTitle()));
        QCOMPARE(detail.count(), 1);
        QCOMPARE(network.count(), 1);
        QCOMPARE(messages.count(), 1);

        // A label beyond 128 characters is cut by the edit.
        label->setFocus();
        label->selectAll();
        QTest::keyClicks(label, QString(130, 'x'));
        QTest::keyClick(label, Qt::Key_Tab);
        QCOMPARE(m_model->GetModelLabel(mac), QString(128, 'x'));

        // The comment: Escape takes it back, leaving the edit stores it.
        comment->setFocus();
        comment->selectAll();
        QTest::keyClicks(comment, "other");
        QTest::keyClick(comment, Qt::Key_Escape);
        QCOMPARE(comment->text(), QString("rack 2"));
        QVERIFY(dialog.isVisible());
        comment->selectAll();
        QTest::keyClicks(comment, "rack 3");
        label->setFocus();   // focus leaves the comment edit
        ModelCommentInfo stored;
        m_snapshot->GetModelCommentInfo(mac, stored);
        QCOMPARE(stored.GetComment(), QString("rack 3"));
        QCOMPARE(detail.count(), 4);

        // An emptied label: the title falls back to the MAC's last digits.
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(label, Qt::Key_Backspace);
        QTest::keyClick(label, Qt::Key_Tab);
        QCOMPARE(m_model->GetModelLabel(mac), QString());
        QVERIFY2(dialog.windowTitle().endsWith(QString::fromUtf8("(\u2068010003\u2069)\u2069]")), qPrintable(dialog.windowTitle()));

        // Return stores the label and closes through Close; it does not
        // open the firmware dialog.
        label->setFocus();
        QTest::keyClicks(label, "last");
        QTest::keyClick(label, Qt::Key_Return);
        QCOMPARE(m_model->GetModelLabel(mac), QString("last"));
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.GetFirmwareDialog());

        // Escape elsewhere closes the dialog.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QPushButton *close = W<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Close);
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());

        // A dialog destroyed while an edit has the focus stores that edit's
        // text on the way out, with the dialog still whole.
        {
            SlaveSettingDialog gone(mac, 6, true, nullptr);
            gone.show();
            QVERIFY(QTest::qWaitForWindowActive(&gone));
            QLineEdit *edit = W<QLineEdit>(&gone, "lineEdit_ModelComment");
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, "on the way out");
        }
        m_snapshot->GetModelCommentInfo(mac, stored);
        QCOMPARE(stored.GetComment(), QString("on the way out"));
    }

    // ---- IP address dialog ----

    void ipDialogFill_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("shownAddress");
        QTest::addColumn<QString>("shownMask");
        QTest::newRow("fixed") << false << "192.168.1.5" << "255.255.255.0" << "192.168.1.5" << "255.255.255.0";
        QTest::newRow("three parts") << false << "192.168.1" << "255.255.0.0" << "..." << "255.255.0.0";
        QTest::newRow("empty") << false << "" << "" << "..." << "...";
        QTest::newRow("dhcp") << true << "1.2.3.4" << "255.0.0.0" << "..." << "...";
        // The switch's text, blanked as every outside text is shown.
        QTest::newRow("controls in the switch's text")
            << false << QString("\x1b" "c.") + QChar(0x9b) + "2J.\x1b[H.1" << "255.\x7f.255.0" << " c. 2J. [H.1"
            << "255. .255.0";
    }
    void ipDialogFill()
    {
        QFETCH(bool, dhcp);
        QFETCH(QString, address);
        QFETCH(QString, mask);
        QFETCH(QString, shownAddress);
        QFETCH(QString, shownMask);
        const QByteArray mac = SwitchMac(4);
        ipaddrsetdialog dialog(Raw(mac), dhcp, address, mask, nullptr);
        auto joined = [&](const char *prefix) {
            QStringList parts;
            for (int i = 1; i <= 4; ++i)
                parts << W<QLineEdit>(&dialog, qPrintable(QString("%1%2").arg(prefix).arg(i)))->text();
            return parts.join('.');
        };
        QCOMPARE(joined("lineEditIpAddr"), shownAddress);
        QCOMPARE(joined("lineEditSubnet"), shownMask);
        QCOMPARE(W<QRadioButton>(&dialog, "radioButtonDHCP")->isChecked(), dhcp);
        QCOMPARE(W<QLineEdit>(&dialog, "lineEditIpAddr1")->isEnabled(), !dhcp);
        // Switching the mode enables or disables all eight, keeping texts.
        W<QRadioButton>(&dialog, dhcp ? "radioButtonNoDHCP" : "radioButtonDHCP")->setChecked(true);
        QCOMPARE(W<QLineEdit>(&dialog, "lineEditSubnet4")->isEnabled(), dhcp);
        QCOMPARE(joined("lineEditIpAddr"), shownAddress);
    }

    // The octet fields as one chain: "+", ".", a third digit, Backspace,
    // Right and Left.
    void ipDialogKeyChain()
    {
        const QByteArray mac = SwitchMac(4);
        ipaddrsetdialog dialog(Raw(mac), false, "", "", nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto edit = [&](const char *name) { return W<QLineEdit>(&dialog, name); };
        edit("lineEditIpAddr1")->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "19+2");
        QCOMPARE(edit("lineEditIpAddr1")->text(), QString("192"));
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr2"));   // third digit moved on
        QTest::keyClicks(QApplication::focusWidget(), "16.");
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr3"));
        QCOMPARE(edit("lineEditIpAddr2")->text(), QString("16"));
        QTest::keyClicks(QApplication::focusWidget(), ".");               // "." in an empty edit
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr4"));
        QCOMPARE(edit("lineEditIpAddr3")->text(), QString());
        QTest::keyClicks(QApplication::focusWidget(), "10.");              // on into the mask
        QCOMPARE(QApplication::focusWidget(), edit("lineEditSubnet1"));
        QCOMPARE(edit("lineEditIpAddr4")->text(), QString("10"));
        // Backspace in the empty first mask edit deletes the last digit before it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr4"));
        QCOMPARE(edit("lineEditIpAddr4")->text(), QString("1"));
        QCOMPARE(edit("lineEditIpAddr4")->cursorPosition(), 1);
        // Right at the end moves on with the cursor at the start; Left at
        // the start moves back with the cursor at the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), edit("lineEditSubnet1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr4"));
        QCOMPARE(edit("lineEditIpAddr4")->cursorPosition(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);         // not at the start: the edit's own
        QCOMPARE(QApplication::focusWidget(), edit("lineEditIpAddr4"));
        QCOMPARE(edit("lineEditIpAddr4")->cursorPosition(), 0);
        QVERIFY(edit("lineEditSubnet4")->validator());
        // The third digit of the last mask edit moves to OK.
        edit("lineEditSubnet4")->setFocus();
        QTest::keyClicks(edit("lineEditSubnet4"), "255");
        QCOMPARE(QApplication::focusWidget(),
                 W<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok));
        // Backspace at the start of the empty first edit goes back to the
        // radio button, deleting nothing.
        edit("lineEditIpAddr1")->clear();
        edit("lineEditIpAddr1")->setFocus();
        QTest::keyClick(edit("lineEditIpAddr1"), Qt::Key_Backspace);
        // Qt keeps one radio button of the exclusive pair in the tab chain.
        QVERIFY(qobject_cast<QRadioButton *>(QApplication::focusWidget()));
        QCOMPARE(edit("lineEditIpAddr4")->text(), QString("1"));
    }

    // Addresses typed the usual way, from the first address field on: a
    // third digit moves on by itself, and the "." typed after it does not
    // move on a second time; a "." after fewer digits, or a second one,
    // moves on (a skipped field stays empty, as the typed text says).
    void ipDialogTypedAddresses_data()
    {
        QTest::addColumn<QString>("start");   // the field typing starts in
        QTest::addColumn<QString>("prefill");  // address/mask the dialog opens with
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("mask");
        QTest::newRow("192.168.1.10") << "lineEditIpAddr1" << "/" << "192.168.1.10" << "192.168.1.10" << "...";
        QTest::newRow("10.0.0.1") << "lineEditIpAddr1" << "/" << "10.0.0.1" << "10.0.0.1" << "...";
        QTest::newRow("skipped after three digits") << "lineEditIpAddr1" << "/" << "192..5.6" << "192..5.6" << "...";
        QTest::newRow("skipped after two digits") << "lineEditIpAddr1" << "/" << "10..5.6" << "10..5.6" << "...";
        QTest::newRow("mask") << "lineEditSubnet1" << "/" << "255.255.255.0" << "..." << "255.255.255.0";
        QTest::newRow("address on into the mask")
            << "lineEditIpAddr1" << "/" << "192.168.100.200.255.255.0.0" << "192.168.100.200" << "255.255.0.0";
        QTest::newRow("over the switch's address")
            << "lineEditIpAddr1" << "10.1.2.3/255.0.0.0" << "192.168.1.10" << "192.168.1.10" << "255.0.0.0";
    }
    void ipDialogTypedAddresses()
    {
        QFETCH(QString, start);
        QFETCH(QString, prefill);
        QFETCH(QString, typed);
        QFETCH(QString, address);
        QFETCH(QString, mask);
        const QByteArray mac = SwitchMac(4);
        ipaddrsetdialog dialog(Raw(mac), false, prefill.section('/', 0, 0), prefill.section('/', 1, 1), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto joined = [&](const char *prefix) {
            QStringList parts;
            for (int i = 1; i <= 4; ++i)
                parts << W<QLineEdit>(&dialog, qPrintable(QString("%1%2").arg(prefix).arg(i)))->text();
            return parts.join('.');
        };
        // Into a field the way a user gets there, which selects its text.
        QLineEdit *first = W<QLineEdit>(&dialog, qPrintable(start));
        first->setFocus(Qt::TabFocusReason);
        for (const QChar c : typed)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCOMPARE(joined("lineEditIpAddr"), address);
        QCOMPARE(joined("lineEditSubnet"), mask);
    }

    // OK sends what the fields hold; a refusal keeps the dialog open with
    // the warning, success closes it after the information box.
    void ipDialogApply_data()
    {
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("box");
        QTest::newRow("fixed, leading zero") << false << "192.168.1.010" << 0 << QByteArray("192.168.1.010/255.255.255.0") << kIpDone;
        QTest::newRow("dhcp") << true << "192.168.1.10" << 0 << QByteArray("dhcp") << kIpDone;
        QTest::newRow("empty part") << false << "192..1.10" << 2 << QByteArray() << kIpFailed;
        QTest::newRow("refused by the switch") << false << "192.168.1.10" << 0x50000003 << QByteArray() << kIpFailed;
    }
    void ipDialogApply()
    {
        QFETCH(bool, dhcp);
        QFETCH(QString, address);
        QFETCH(int, result);
        QFETCH(QByteArray, sent);
        QFETCH(QString, box);
        const QByteArray mac = SwitchMac(5);
        See(mac, "KMT430-8G");
        if (result != 0)
            m_facade->SetFailure(mac, "SetIPAddress", result);
        ipaddrsetdialog dialog(Raw(mac), false, address, "255.255.255.0", nullptr);
        if (dhcp)
            W<QRadioButton>(&dialog, "radioButtonDHCP")->setChecked(true);
        QString shown;
        bool openAfterBox = false;
        ModalDriver driver;
        driver.On<ipaddrsetdialog>([](ipaddrsetdialog *d) {
            W<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        driver.On<QMessageBox>([&](QMessageBox *b) {
            shown = b->text();
            b->button(QMessageBox::Ok)->click();
        });
        if (result != 0)
            driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
                openAfterBox = d->isVisible();
                d->reject();
            });
        const int code = dialog.exec();
        QVERIFY(driver.Done());
        QCOMPARE(shown, box);
        QCOMPARE(code, result == 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(openAfterBox, result != 0);
        if (result == 0)
            QCOMPARE(m_facade->LastSetIPAddress(mac, 1), sent);
    }

    // OK with the fields as a hostile switch text filled them: the line the
    // dialog writes holds no control a terminal would act on.
    void ipDialogOkWithHostileSwitchText()
    {
        const QByteArray mac = SwitchMac(5);
        See(mac, "KMT430-8G");
        const DebugLines lines(DebugLines::Quiet);
        {
            ipaddrsetdialog dialog(Raw(mac), false, QString("\x1b" "c.") + QChar(0x9b) + "2J.\x1b[H.1",
                                   QString("255.\x1b]0;t\x07.") + QChar(0x202e) + "255.0", nullptr);
            ModalDriver driver;
            driver.On<ipaddrsetdialog>([](ipaddrsetdialog *d) {
                W<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok)->click();
            });
            driver.On<QMessageBox>([&](QMessageBox *b) { b->button(QMessageBox::Ok)->click(); });
            dialog.exec();
            QVERIFY(driver.Done());
        }
        const QStringList written = lines.Matching(QStringLiteral("address=.* mask="));
        QCOMPARE(written.size(), 1);
        QVERIFY2(TerminalControlsIn(written.first()).isEmpty(), qPrintable(written.first()));
    }

    // The settings dialog opens the IP dialog with the switch's setting and
    // reads the address again afterwards, also after Cancel.
    void settingsOpensIpDialog()
    {
        const QByteArray mac = SwitchMac(6);
        See(mac, "KMT430-8G");
        m_facade->SetText(mac, "GetApIpVlanAddress", 0, "10.1.2.3");
        m_facade->SetText(mac, "GetApIpVlanAddress", 1, "static 10.1.2.3/20");
        SlaveSettingDialog dialog(mac, 9, true, nullptr);
        QString address, mask;
        ModalDriver driver;
        driver.On<SlaveSettingDialog>([&](SlaveSettingDialog *d) {
            m_facade->SetText(mac, "GetApIpVlanAddress", 0, "10.1.2.4");
            W<QPushButton>(d, "pushButtonDispIPSetting")->click();
        });
        driver.On<ipaddrsetdialog>([&](ipaddrsetdialog *d) {
            address = W<QLineEdit>(d, "lineEditIpAddr1")->text() + "." + W<QLineEdit>(d, "lineEditIpAddr4")->text();
            mask = W<QLineEdit>(d, "lineEditSubnet3")->text();
            d->reject();
        });
        driver.On<SlaveSettingDialog>([](SlaveSettingDialog *d) { d->reject(); },
                                      [](SlaveSettingDialog *d) {
                                          return W<QLineEdit>(d, "lineEditIPAddress")->text() == "10.1.2.4";
                                      });
        dialog.exec();
        QVERIFY(driver.Done());
        QCOMPARE(address, QString("10.3"));
        QCOMPARE(mask, QString("240"));
        QCOMPARE(m_facade->CallCount("GetApIpVlanAddress"), 3);
    }

    // ---- Firmware update dialog ----

    // File choice: documents folder first, then the file's folder; .bin
    // filter; update disabled until a file is read; a file over the cap or
    // none chosen changes nothing.
    void firmwareFileChoice()
    {
        const QByteArray mac = SwitchMac(7);
        firmupdatedialog dialog(Raw(mac), nullptr);
        dialog.show();
        QPushButton *update = W<QPushButton>(&dialog, "pushButtonUpdate");
        QCOMPARE(update->text(), kUpdate);
        QVERIFY(!update->isEnabled());
        QVERIFY(W<QProgressBar>(&dialog, "progressBar")->isHidden());

        QString folder;
        QStringList filters;
        ChooseFile(dialog, QString(), &folder, &filters);
        QCOMPARE(folder, QDir(GetFolderPath(FolderDocuments)).absolutePath());
        QCOMPARE(filters, QStringList{QString::fromUtf8("ファームウェアファイル(*.bin)")});
        QCOMPARE(dialog.GetState(), 0);
        QVERIFY(!update->isEnabled());

        const QString image = WriteFile("image.bin", QByteArray(3000, 'a'));
        ChooseFile(dialog, image);
        QCOMPARE(dialog.GetState(), 1);
        QCOMPARE(dialog.GetImageSize(), 3000);
        QVERIFY(update->isEnabled());
        QVERIFY(!W<QLineEdit>(&dialog, "lineEditFirmwarePath")->text().isEmpty());

        // Over the cap: refused, the loaded image stays.
        const QString large = m_files.filePath("large.bin");
        {
            QFile f(large);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(firmupdatedialog::kMaxImageBytes + 1));   // sparse
        }
        ChooseFile(dialog, large, &folder);
        QCOMPARE(folder, m_files.path());   // the folder of the file read last
        QCOMPARE(dialog.GetFilePath(), image);
        QCOMPARE(dialog.GetImageSize(), 3000);
        QCOMPARE(dialog.GetState(), 1);

        // A long path is elided in its middle; a wider dialog shows more.
        const QString deep = m_files.filePath(QString(120, 'd'));
        QVERIFY(QDir().mkpath(deep));
        const QFileInfo longImage(deep + "/long.bin");
        {
            QFile f(longImage.filePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("1234"), qint64(4));
        }
        dialog.resize(355, dialog.height());
        ChooseFile(dialog, longImage.filePath());
        QLineEdit *shown = W<QLineEdit>(&dialog, "lineEditFirmwarePath");
        const QString narrow = shown->text();
        QVERIFY2(narrow.contains(QChar(0x2026)) && narrow.endsWith("long.bin"), qPrintable(narrow));
        dialog.resize(900, dialog.height());
        QTRY_VERIFY2(shown->text().size() > narrow.size(), qPrintable(shown->text()));

        // An empty file loads, but the update button then sends nothing.
        ChooseFile(dialog, WriteFile("empty.bin", QByteArray()));
        QCOMPARE(dialog.GetState(), 1);
        QCOMPARE(dialog.GetImageSize(), 0);
        update->click();
        QCOMPARE(m_facade->CallCount("StartFirmwareUpdate"), 0);
        QCOMPARE(dialog.GetState(), 1);
    }

    // A file whose name holds controls and an override: the path shown with
    // them blanked, and the line written for a file that is refused holds
    // none a terminal would act on.
    void firmwareFileWithHostileName()
    {
        const QByteArray mac = SwitchMac(7);
        firmupdatedialog dialog(Raw(mac), nullptr);
        dialog.resize(900, dialog.height());
        dialog.show();
        const QString name = QString("fw\x1b]0;title\x07") + QChar(0x9b) + "2J" + QChar(0x202e) + "nib.bin";
        const QString image = WriteFile(name, QByteArray(100, 'a'));
        ChooseFile(dialog, image);
        QCOMPARE(dialog.GetFilePath(), image);
        QCOMPARE(W<QLineEdit>(&dialog, "lineEditFirmwarePath")->text(),
                 m_files.filePath(QString("fw ]0;title  2J") + QChar(0x202e) + "nib.bin"));

        const QString large = m_files.filePath("large " + name);
        {
            QFile f(large);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(firmupdatedialog::kMaxImageBytes + 1));   // sparse
        }
        const DebugLines lines(DebugLines::Quiet);
        ChooseFile(dialog, large);
        QCOMPARE(dialog.GetFilePath(), image);
        const QStringList written = lines.Matching(QString::fromUtf8("FW読み込みに失敗"));
        QCOMPARE(written.size(), 1);
        QVERIFY2(TerminalControlsIn(written.first()).isEmpty(), qPrintable(written.first()));
    }

    // The states through a transfer, with values as the firmware thread
    // sends them (queued from another thread), through the settings dialog.
    void firmwareStates()
    {
        const QByteArray mac = SwitchMac(8);
        See(mac, "KMT420-8G");
        SlaveSettingDialog settings(mac, 6, true, nullptr);
        ModalDriver driver;
        driver.On<firmupdatedialog>([&](firmupdatedialog *fw) {
            FirmwareSteps(settings, fw);
            if (fw->isVisible())
                fw->done(QDialog::Rejected);   // after a failed step
        });
        W<QPushButton>(&settings, "pushButtonUpdate")->click();
        QVERIFY(driver.Done());
        // The firmware dialog is gone; later values are dropped.
        QVERIFY(!settings.GetFirmwareDialog());
        SendFromThread(settings, {-1, 512});
        QTest::qWait(20);
    }

    // An English system sees the dialogs in English.
    void englishTexts()
    {
        const QString binary = qEnvironmentVariable("TESS_BINARY_DIR");
        if (binary.isEmpty())
            QSKIP("TESS_BINARY_DIR is not set (run through CTest)");
        QTranslator translator;
        QVERIFY(translator.load(binary + "/bin/Tessaline_en"));
        QCoreApplication::installTranslator(&translator);
        const QByteArray mac = SwitchMac(9);
        See(mac, "KMT420-8G");
        SlaveSettingDialog settings(mac, 6, true, nullptr);
        firmupdatedialog firmware(Raw(mac), nullptr);
        ipaddrsetdialog ip(Raw(mac), false, "", "", nullptr);
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(settings.windowTitle().startsWith("Device settings-["), qPrintable(settings.windowTitle()));
        QCOMPARE(W<QLabel>(&settings, "label")->text(), QString("Include in the snapshot"));
        QVERIFY2(firmware.windowTitle().startsWith("Firmware update-["), qPrintable(firmware.windowTitle()));
        QCOMPARE(W<QPushButton>(&firmware, "pushButtonUpdate")->text(), QString("Update"));
        QCOMPARE(W<QRadioButton>(&ip, "radioButtonNoDHCP")->text(), QString("Use the following IP address"));
    }

private:
    static void SendFromThread(SlaveSettingDialog &settings, const QList<int> &values)
    {
        std::thread t([&] {
            for (int v : values)
                emit settings.NotifyStatusFWUpdate(v);
        });
        t.join();
    }

    // Runs inside the firmware dialog's modal run.
    void FirmwareSteps(SlaveSettingDialog &settings, firmupdatedialog *fw)
    {
        auto send = [&](const QList<int> &values) { SendFromThread(settings, values); };
        QCOMPARE(settings.GetFirmwareDialog(), fw);
        ChooseFile(*fw, WriteFile("fw.bin", QByteArray(1300, 'b')));
        QPushButton *update = W<QPushButton>(fw, "pushButtonUpdate");
        QProgressBar *bar = W<QProgressBar>(fw, "progressBar");
        QPushButton *close = W<QDialogButtonBox>(fw, "buttonBox")->button(QDialogButtonBox::Close);
        QStringList boxes;
        ModalDriver answer;
        auto answerBox = [&] {
            answer.On<QMessageBox>([&](QMessageBox *b) {
                boxes << b->text();
                b->button(QMessageBox::Ok)->click();
            });
        };

        // A refused start: state 1, the bar shown at 0, no box.
        m_facade->SetFirmwareResult(-1, 0);
        update->click();
        QCOMPARE(fw->GetState(), 1);
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->value(), 0);

        // Started: the button aborts from here on; nothing closes the dialog.
        m_facade->SetFirmwareResult(0, 0);
        update->click();
        QCOMPARE(fw->GetState(), 2);
        QCOMPARE(update->text(), kAbort);
        QVERIFY(update->isEnabled());
        QVERIFY(!close->isEnabled());
        QVERIFY(!W<QPushButton>(fw, "pushButtonFileSelect")->isEnabled());
        QVERIFY(!fw->close());
        QTest::keyClick(fw, Qt::Key_Escape);
        QVERIFY(fw->isVisible());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        send({512});
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 3; }, 2000));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(bar->value(), 512);
        QCOMPARE(bar->maximum(), 1300);
        QCOMPARE(update->text(), kAbort);
        QVERIFY(!fw->close());
        send({1024, 1300});
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 1; }, 2000));
        QVERIFY(bar->isHidden());
        QCOMPARE(update->text(), kUpdate);

        // Again with the same image; a failing switch gives the warning.
        answerBox();
        update->click();
        QCOMPARE(fw->GetState(), 2);
        send({-1});
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 1 && answer.Done(); }, 2000));
        QCOMPARE(boxes, QStringList{kFwFailed});
        QVERIFY(bar->isHidden());

        // An abort: values queued before the cancel returned are handled
        // first (ignored), the last -1 brings state 1 without a box.
        update->click();
        send({512});
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 3; }, 2000));
        send({1024, -1});   // queued, not yet handled
        update->click();
        QCOMPARE(fw->GetState(), 4);
        QCOMPARE(update->text(), kAborting);
        QVERIFY(!update->isEnabled());
        QCOMPARE(m_facade->CallCount("CancelFirmwareUpdate"), 1);
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 1; }, 2000));

        // An abort in the waiting state after the transfer has sent its last
        // block: no -1 comes, and the dialog still leaves state 4.
        update->click();
        QCOMPARE(fw->GetState(), 2);
        send({1300});       // the end, queued
        update->click();    // the abort, before the end was handled
        QCOMPARE(fw->GetState(), 4);
        QVERIFY(WaitInEventLoop([&] { return fw->GetState() == 1; }, 2000));
        QVERIFY(update->isEnabled());
        QCOMPARE(boxes.size(), 1);

        // Closing after completion works.
        QVERIFY(fw->close());
    }
};

QTEST_MAIN(tst_DeviceDialogs)
#include "tst_DeviceDialogs.moc"
