/*
 * Shows and edits the settings of one device, whose MAC in m_mac is the key for every lookup. The
 * constructor picks the firmware or the address group from the model number and fills in the label
 * and the comment, which come from two different stores. Finishing an edit passes its text to its
 * store and then tells the main window to refresh. The address and firmware buttons open modal
 * dialogs and do nothing without a MAC.
 */
#include "SlaveSettingDialog.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "FirmwareUpdateDialog.h"
#include "IMainWindow.h"
#include "IpAddressDialog.h"
#include "LabelSaveWarning.h"
#include "ModelCommentInfo.h"
#include "ModelLabelInfo.h"
#include "ModelTable.h"
#include "ShownText.h"
#include "SnapshotSaveWarning.h"

#include <QKeyEvent>

#include <string>

namespace {

// The dialog's height whatever group it shows.
constexpr int kDialogHeight = 245;
constexpr int kDialogMinWidth = 355;

// These three are looked up at each use and not kept; callers test for null, the fallback given
// here.
CModelInfo *Model() { return IMainWindow::Ask(&IMainWindow::GetModelInfo, nullptr); }
CSnapshot *Snapshot() { return IMainWindow::Ask(&IMainWindow::GetSnapshot, nullptr); }
CNetworkController *Facade() { return IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr); }

enum class Group { None, Firmware, IpAddress };

// A number without a row in the model table counts as no group, and both group boxes stay hidden.
Group GroupOfModel(int modelNo)
{
    const ModelRow *row = ModelRowOf(modelNo);
    switch (row ? row->dialogGroup : DialogGroupNone) {
    case DialogGroupFirmware: return Group::Firmware;
    case DialogGroupIpAddress: return Group::IpAddress;
    case DialogGroupNone: break;
    }
    return Group::None;
}

// Without a snapshot this is the comment of a freshly made ModelCommentInfo.
QString StoredComment(const QByteArray &mac)
{
    ModelCommentInfo info;
    if (CSnapshot *snapshot = Snapshot())
        snapshot->GetModelCommentInfo(mac, info);
    return info.GetComment();
}

} // namespace

SlaveSettingDialog::SlaveSettingDialog(const QByteArray &mac, int modelNo, bool snapshotUse, QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    // A device without a MAC of 6 bytes (nothing selected) has no model:
    // the dialog then shows neither group and asks the switch nothing.
    if (mac.size() == 6)
        m_mac = mac;
    else
        modelNo = 0;

    // Taken before SetTitle overwrites it; later it would already hold a device name.
    m_formTitle = windowTitle();
    SetTitle();

    ui.checkBoxSnapshotUse->setChecked(snapshotUse);
    ui.checkBoxSnapshotUse->setEnabled(false);

    // Equal minimum and maximum fix the height at 245, while the width can grow from 355.
    setMinimumWidth(kDialogMinWidth);
    setMinimumHeight(kDialogHeight);
    setMaximumHeight(kDialogHeight);

    const Group group = GroupOfModel(modelNo);
    ui.groupBoxFirmware1->setVisible(group == Group::Firmware);
    ui.groupBoxIPAddressSet->setVisible(group == Group::IpAddress);
    if (group == Group::IpAddress) {
        DispIPAddress();
        // Connected by hand: the slot's name does not match the button's, so Qt's connection by
        // name does not join them.
        connect(ui.pushButtonDispIPSetting, &QPushButton::clicked, this,
                &SlaveSettingDialog::on_pushButtonIPSetting_clicked);
    } else if (group == Group::Firmware) {
        // A signal sent from another thread is queued to the dialog's own thread; one sent from
        // that thread calls the slot directly.
        connect(this, &SlaveSettingDialog::NotifyStatusFWUpdate, this, &SlaveSettingDialog::UpdateStatusFW,
                Qt::AutoConnection);
    }

    CModelInfo *model = Model();
    ui.lineEdit_ModelLabel->setText(model ? model->GetModelLabel(m_mac) : QString());
    ui.lineEdit_ModelComment->setText(StoredComment(m_mac));
    // setText leaves the cursor at the end; moving it to the front shows the start of a long text.
    ui.lineEdit_ModelLabel->setCursorPosition(0);
    ui.lineEdit_ModelComment->setCursorPosition(0);

    // editingFinished comes on Return or when the focus leaves, so the store is not written at
    // each key.
    connect(ui.lineEdit_ModelLabel, &QLineEdit::editingFinished, this,
            &SlaveSettingDialog::on_lineEdit_ModelLabel_changed);
    connect(ui.lineEdit_ModelComment, &QLineEdit::editingFinished, this,
            &SlaveSettingDialog::on_lineEdit_ModelComment_changed);
    ui.lineEdit_ModelLabel->installEventFilter(this);
    ui.lineEdit_ModelComment->installEventFilter(this);
}

SlaveSettingDialog::~SlaveSettingDialog()
{
    // The edit that still has the focus stores its text as it loses it, here
    // while the dialog is whole; the base class's destructor would take the
    // focus away only when this part is gone.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // Only after clearFocus: cut earlier, the connection could not carry the last edit to its
    // store.
    ui.lineEdit_ModelLabel->disconnect(this);
    ui.lineEdit_ModelComment->disconnect(this);
    ui.lineEdit_ModelLabel->removeEventFilter(this);
    ui.lineEdit_ModelComment->removeEventFilter(this);
}

// Points into m_mac's own buffer, so it must not outlive the dialog. Null means there is no device
// to ask.
const unsigned char *SlaveSettingDialog::RawMac() const
{
    return m_mac.size() == 6 ? reinterpret_cast<const unsigned char *>(m_mac.constData()) : nullptr;
}

// Starts from the form's title each time, so a further call replaces the name and does not add a
// second. Both values go into one arg call, so a "%2" inside the first is not taken for a
// placeholder.
void SlaveSettingDialog::SetTitle()
{
    CModelInfo *model = Model();
    // The device's name, isolated: an override in it stays inside the brackets.
    setWindowTitle(QStringLiteral("%1-[%2]").arg(m_formTitle,
                                                   IsolatedName(model ? model->GetTreeDispName(m_mac) : QString())));
}

int SlaveSettingDialog::DispIPAddress()
{
    ui.lineEditIPAddress->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    std::string address;
    CNetworkController *facade = Facade();
    // Both tests belong to the condition: without a facade or a MAC nothing is asked, and -1 leads
    // to the dashes.
    const int result = facade && RawMac() ? facade->GetIPAddress(RawMac(), &address) : -1;
    // The switch's text, shown only: blanked as every outside text is.
    ui.lineEditIPAddress->setText(result == 0 ? ShownText(QString::fromStdString(address)) : QStringLiteral("----"));
    ui.lineEditIPAddress->setReadOnly(true);
    return 0;
}

void SlaveSettingDialog::on_lineEdit_ModelLabel_changed()
{
    TESS_DEBUG_STREAM();
    int saved = 0;
    if (CModelInfo *model = Model())
        model->ChangeModelLabel(m_mac, ui.lineEdit_ModelLabel->text(), &saved);
    // Stays 0 when there is no model, so no warning appears then.
    if (saved != 0)
        WarnLabelSettingNotSaved(this);
    // After the change, so that the title is built from the name as it is now.
    SetTitle();
    if (const IMainWindow::Ref window = IMainWindow::GetMainWindow()) {
        window->NotifyDetailDevInfoUpdate();
        window->NotifyNetworkStateUpdate();
        window->NotifyNotifyMessageDispRequest();
    }
}

void SlaveSettingDialog::on_lineEdit_ModelComment_changed()
{
    TESS_DEBUG_STREAM();
    if (CSnapshot *snapshot = Snapshot()) {
        snapshot->ChangeModelComment(m_mac, ui.lineEdit_ModelComment->text());
        WarnSnapshotNotSaved(this, snapshot);
    }
    if (const IMainWindow::Ref window = IMainWindow::GetMainWindow())
        window->NotifyDetailDevInfoUpdate();
}

bool SlaveSettingDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first, as the cast to QKeyEvent holds only for key events.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
        return false;
    // Escape in an edit takes back what was typed; it does not close.
    if (watched == ui.lineEdit_ModelLabel) {
        CModelInfo *model = Model();
        ui.lineEdit_ModelLabel->setText(model ? model->GetModelLabel(m_mac) : QString());
        // True ends the event here; passed on, Escape would reach the dialog and reject it.
        return true;
    }
    if (watched == ui.lineEdit_ModelComment) {
        ui.lineEdit_ModelComment->setText(StoredComment(m_mac));
        return true;
    }
    return false;
}

void SlaveSettingDialog::on_pushButtonIPSetting_clicked()
{
    TESS_DEBUG_STREAM();
    if (!RawMac())
        return;
    std::string address;
    std::string mask;
    bool dhcp = false;
    // Without a facade the settings dialog opens with empty texts and DHCP off.
    if (CNetworkController *facade = Facade())
        facade->GetIPAddressSetting(RawMac(), &address, &mask, &dhcp);
    {
        ipaddrsetdialog dialog(RawMac(), dhcp, QString::fromStdString(address), QString::fromStdString(mask), this);
        dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
        dialog.exec();
    }
    // Asked again however the dialog was closed, since the result of exec is not looked at.
    DispIPAddress();
}

void SlaveSettingDialog::on_pushButtonUpdate_clicked()
{
    TESS_DEBUG_STREAM();
    if (!RawMac())
        return;
    firmupdatedialog dialog(RawMac(), this);
    // Set only while exec runs its event loop, in which UpdateStatusFW passes the progress on. The
    // dialog lives on the stack, so the pointer must be cleared before this method returns.
    m_firmwareDialog = &dialog;
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.exec();
    // Values still queued from here on find no dialog and are dropped.
    m_firmwareDialog = nullptr;
}

void SlaveSettingDialog::UpdateStatusFW(int TransferredFWSize)
{
    if (m_firmwareDialog)
        m_firmwareDialog->UpdateStatusFW(TransferredFWSize);
}
