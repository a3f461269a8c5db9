#include "IpAddressDialog.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "MacAddress.h"
#include "ShownText.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>

#include <cstring>
#include <string>

ipaddrsetdialog::ipaddrsetdialog(const unsigned char *mac, bool dhcp, const QString &address, const QString &mask,
                                 QWidget *parent)
    : QDialog(parent), m_dhcp(dhcp), m_address(address), m_mask(mask)
{
    if (mac)
        std::memcpy(m_mac, mac, sizeof m_mac);
    ui.setupUi(this);
    m_addressEdits = {ui.lineEditIpAddr1, ui.lineEditIpAddr2, ui.lineEditIpAddr3, ui.lineEditIpAddr4};
    m_maskEdits = {ui.lineEditSubnet1, ui.lineEditSubnet2, ui.lineEditSubnet3, ui.lineEditSubnet4};
    FitToTexts();

    QByteArray macBytes;
    MacRawToBytes(m_mac, macBytes);
    const IMainWindow::Ref window = IMainWindow::GetMainWindow();
    CModelInfo *model = window ? window->GetModelInfo() : nullptr;
    const QString name = model ? model->GetTreeDispName(macBytes) : MacBytesToText(macBytes);
    // The device's name, isolated: an override in it stays inside the brackets.
    setWindowTitle(QStringLiteral("%1-[%2]").arg(windowTitle(), IsolatedName(name)));

    if (m_dhcp) {
        ui.radioButtonDHCP->setChecked(true);
        SetOctetsEnabled(false);
    } else {
        ui.radioButtonNoDHCP->setChecked(true);
        SetOctetsEnabled(true);
        FillOctets(m_address, m_addressEdits);
        FillOctets(m_mask, m_maskEdits);
    }

    // After the fill, so that filling moves no focus.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &ipaddrsetdialog::on_okbtn_clicked);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit *edit : m_addressEdits + m_maskEdits)
        connect(edit, &QLineEdit::textChanged, this, &ipaddrsetdialog::on_lineEditIpSubnet_textChanged);
    for (QLineEdit *edit : m_addressEdits + m_maskEdits) {
        edit->setValidator(new QIntValidator(0, 255, this));
        edit->installEventFilter(this);
    }
}

void ipaddrsetdialog::FitToTexts()
{
    // The form's 85-pixel label column cuts "サブネットマスク：" with a Linux
    // desktop's fonts, and its fixed 355 x 240 leaves the layout no room at
    // larger sizes. Both labels share a column as wide as the wider text, and
    // the dialog is as large as its layout needs, never smaller than the form.
    // Measured with the style's own metrics, as the dialog will be shown.
    ensurePolished();
    const int labelWidth = qMax(ui.label->sizeHint().width(), ui.label_2->sizeHint().width());
    for (QLabel *label : {ui.label, ui.label_2})
        label->setMinimumWidth(qMax(label->minimumWidth(), labelWidth));
    const QSize form = minimumSize();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int width = qMax(form.width(), layout()->minimumSize().width());
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : layout()->minimumSize().height();
    const int height = qMax(form.height(), needed);
    setMinimumSize(width, height);
    setMaximumHeight(height);
    resize(width, height);
}

void ipaddrsetdialog::FillOctets(const QString &text, const QList<QLineEdit *> &edits)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != edits.size())
        return;
    // The switch's text, blanked as every outside text is; the facade takes
    // digits only, so what OK sends is refused alike with or without it.
    for (int i = 0; i < edits.size(); ++i)
        edits.at(i)->setText(ShownText(parts.at(i)));
}

QString ipaddrsetdialog::JoinOctets(const QList<QLineEdit *> &edits)
{
    QStringList parts;
    for (QLineEdit *edit : edits)
        parts << edit->text();
    return parts.join(QLatin1Char('.'));
}

void ipaddrsetdialog::SetOctetsEnabled(bool enabled)
{
    for (QLineEdit *edit : m_addressEdits + m_maskEdits)
        edit->setEnabled(enabled);
}

void ipaddrsetdialog::on_radioButtonDHCP_toggled(bool) {}

void ipaddrsetdialog::on_radioButtonNoDHCP_toggled(bool checked) { SetOctetsEnabled(checked); }

void ipaddrsetdialog::on_lineEditIpSubnet_textChanged(const QString &text)
{
    if (sender() == m_advancedTo)
        m_advancedTo = nullptr;
    if (text.size() != 3)
        return;
    focusNextChild();
    auto *reached = qobject_cast<QLineEdit *>(focusWidget());
    const bool octet = reached && (m_addressEdits.contains(reached) || m_maskEdits.contains(reached));
    m_advancedTo = octet ? reached : nullptr;
}

bool ipaddrsetdialog::eventFilter(QObject *watched, QEvent *event)
{
    // Once the user leaves the field the move reached, a "." there is a
    // skip again.
    if (event->type() == QEvent::FocusOut && watched == m_advancedTo)
        m_advancedTo = nullptr;
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || !(m_addressEdits.contains(edit) || m_maskEdits.contains(edit)))
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    const int cursor = edit->cursorPosition();
    const int length = edit->text().size();
    switch (key) {
    case Qt::Key_Plus:
        return true;
    case Qt::Key_Period:
        // "192." moves on once, not twice: the third digit already did.
        // A second "." skips the field, as the typed text says.
        if (edit == m_advancedTo)
            m_advancedTo = nullptr;
        else
            focusNextChild();
        return true;
    case Qt::Key_Backspace:
        if (length != 0)
            return false;
        focusPreviousChild();
        if (auto *previous = qobject_cast<QLineEdit *>(focusWidget()); previous && !previous->text().isEmpty()) {
            previous->setText(previous->text().chopped(1));
            previous->setCursorPosition(previous->text().size());
        }
        return true;
    case Qt::Key_Right:
        if (length != 0 && cursor != length)
            return false;
        focusNextChild();
        if (auto *next = qobject_cast<QLineEdit *>(focusWidget()))
            next->setCursorPosition(0);
        return true;
    case Qt::Key_Left:
        if (cursor != 0)
            return false;
        focusPreviousChild();
        if (auto *previous = qobject_cast<QLineEdit *>(focusWidget()))
            previous->setCursorPosition(previous->text().size());
        return true;
    default:
        return false;
    }
}

int ipaddrsetdialog::ApplyIPAddress()
{
    const bool dhcp = ui.radioButtonDHCP->isChecked();
    std::string address;
    std::string mask;
    if (!dhcp) {
        // As typed: the facade checks and normalises the octets.
        address = JoinOctets(m_addressEdits).toStdString();
        mask = JoinOctets(m_maskEdits).toStdString();
    }
    const IMainWindow::Ref window = IMainWindow::GetMainWindow();
    CNetworkController *facade = window ? window->GetNetworkController() : nullptr;
    const int result = facade ? facade->SetIPAddress(m_mac, address, mask, 1, dhcp) : -1;
    TESS_DEBUG("dhcp=%d address=%s mask=%s result=0x%08X", int(dhcp), address.c_str(), mask.c_str(),
               unsigned(result));
    // Every refusal, the switch's own included, is a failure to the user.
    if (result != 0) {
        QMessageBox::warning(this, tr("警告"), tr("IPアドレスの設定に失敗しました。"), QMessageBox::Ok,
                             QMessageBox::NoButton);
        return -1;
    }
    if (CModelInfo *model = window->GetModelInfo())
        model->UpdateSelectModelInfo();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kalvex Tessaline"), tr("IPアドレスを設定しました。"),
                    QMessageBox::Ok, this);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(250, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box.exec();
    return 0;
}

void ipaddrsetdialog::on_okbtn_clicked()
{
    if (ApplyIPAddress() == 0)
        accept();
}
