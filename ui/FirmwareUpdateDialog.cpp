/*
 * Runs one firmware transfer as a small state machine held in m_state. Choosing a file reads the
 * whole image into memory, the update button hands that buffer to the network facade, and the
 * values passed to UpdateStatusFW move the state on until it falls back to StateLoaded, from where
 * the same image can be sent again. State changes go through SetState, so the buttons follow
 * m_state. The order of the state values matters: comparisons with StateRequesting and StateLoaded
 * decide whether the file button, the button box, closing and Escape are blocked.
 */
#include "FirmwareUpdateDialog.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "DebugLog.h"
#include "FileDialogs.h"
#include "FolderPath.h"
#include "IMainWindow.h"
#include "MacAddress.h"
#include "ShownText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QResizeEvent>

#include <cstring>

namespace {

// Null when there is no main window; a start then fails with -1 and a cancel is left out.
CNetworkController *Facade()
{
    const IMainWindow::Ref window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkController() : nullptr;
}

} // namespace

firmupdatedialog::firmupdatedialog(const unsigned char *mac, QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
    if (mac)
        std::memcpy(m_mac, mac, sizeof m_mac);

    ui.progressBar->hide();
    UpdateButtonState();

    QByteArray macBytes;
    MacRawToBytes(m_mac, macBytes);
    const IMainWindow::Ref window = IMainWindow::GetMainWindow();
    CModelInfo *model = window ? window->GetModelInfo() : nullptr;
    const QString name = model ? model->GetTreeDispName(macBytes) : MacBytesToText(macBytes);
    // The device's name, isolated: an override in it stays inside the brackets.
    setWindowTitle(QStringLiteral("%1-[%2]").arg(windowTitle(), IsolatedName(name)));

    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The override cursor belongs to the whole application, so a dialog destroyed during a wait has to
// give it back.
firmupdatedialog::~firmupdatedialog() { RestoreWaitCursor(); }

void firmupdatedialog::SetState(int state)
{
    m_state = state;
    UpdateButtonState();
}

int firmupdatedialog::UpdateButtonState()
{
    // The abort is offered from the start on: a busy switch can keep the
    // start request waiting for a long time.
    const bool transferring = m_state >= StateRequesting;
    QString text = tr("更新");
    if (m_state == StateRequesting || m_state == StateUpdating)
        text = tr("ファームウェア更新中断");
    else if (m_state == StateAborting)
        text = tr("ファームウェア更新中断処理中");
    ui.pushButtonUpdate->setText(text);
    // While aborting the button is disabled, so a second click cannot send another cancel.
    ui.pushButtonUpdate->setEnabled(m_state == StateLoaded || m_state == StateRequesting
                                    || m_state == StateUpdating);
    // Locked during a transfer, so that m_image, whose bytes were handed over as a raw pointer, is
    // not replaced meanwhile.
    ui.pushButtonFileSelect->setEnabled(!transferring);
    ui.buttonBox->setEnabled(!transferring);
    return 0;
}

int firmupdatedialog::DispFilePath()
{
    if (m_filePath.isEmpty())
        return 0;
    // Elided to the field's present width, which is why resizeEvent calls this again.
    const QFontMetrics metrics(ui.lineEditFirmwarePath->font());
    // Shown only (the image is already read): a control in the file's name
    // is blanked as in every outside text.
    ui.lineEditFirmwarePath->setText(
        metrics.elidedText(ShownText(m_filePath), Qt::ElideMiddle, ui.lineEditFirmwarePath->width()));
    return 0;
}

bool firmupdatedialog::ReadImageFile(const QString &path, QByteArray &image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TESS_DEBUG("%s FW読み込みに失敗", qUtf8Printable(path));
        return false;
    }
    const qint64 size = file.size();
    // Exactly 67108864 bytes still pass and one more is refused, so the size fits the int in
    // m_imageSize.
    if (size < 0 || size > kMaxImageBytes) {
        TESS_DEBUG("%s FW読み込みに失敗 size=%lld (上限 %lld)", qUtf8Printable(path), size, kMaxImageBytes);
        return false;
    }
    QByteArray data = file.read(size);
    // A file that shrank or could not be read to its end is not an image.
    if (data.size() != size || file.error() != QFileDevice::NoError) {
        TESS_DEBUG("%s FW読み込みに失敗 read=%d size=%lld", qUtf8Printable(path), data.size(), size);
        return false;
    }
    // Assigned only after a complete read, so a failure leaves the caller's buffer untouched.
    image = std::move(data);
    return true;
}

void firmupdatedialog::on_pushButtonFileSelect_clicked()
{
    TESS_DEBUG_STREAM();
    if (m_lastFolder.isEmpty())
        m_lastFolder = GetFolderPath(FolderDocuments);
    const QString path =
        QFileDialog::getOpenFileName(this, tr("開く"), FileDialogs::StartFolder(m_lastFolder),
                                     tr("ファームウェアファイル(*.bin)"));
    if (path.isEmpty())
        return;
    QByteArray image;
    // A failed read keeps the earlier image, path and state, so a file loaded before can still be
    // sent.
    if (!ReadImageFile(path, image))
        return;
    m_filePath = path;
    DispFilePath();
    m_image = std::move(image);
    m_imageSize = m_image.size();
    SetState(StateLoaded);
    m_lastFolder = QFileInfo(path).absolutePath();
}

void firmupdatedialog::on_pushButtonUpdate_clicked()
{
    TESS_DEBUG("state=%d", m_state);
    switch (m_state) {
    case StateLoaded: {
        // An empty file reads successfully and reaches StateLoaded, so it is turned away here.
        if (m_image.isEmpty() || m_imageSize == 0)
            return;
        ui.progressBar->setRange(0, m_imageSize);
        ui.progressBar->setValue(0);
        ui.progressBar->show();
        TESS_DEBUG("size=%d", m_imageSize);
        CNetworkController *facade = Facade();
        const int result = facade ? facade->StartFirmwareUpdate(
                                        m_mac, reinterpret_cast<const unsigned char *>(m_image.constData()),
                                        m_imageSize)
                                  : -1;
        // A refused start leaves the state at StateLoaded, so another click tries again.
        if (result != 0) {
            TESS_DEBUG("FW更新失敗 (code:0x%08X)", unsigned(result));
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursor = true;
        SetState(StateRequesting);
        return;
    }
    case StateRequesting:
    case StateUpdating: {
        // Set before the cancel, so a byte count handled from now on is ignored rather than shown
        // as progress.
        SetState(StateAborting);
        if (CNetworkController *facade = Facade())
            facade->CancelFirmwareUpdate(m_mac);
        // The transfer thread has ended now, and the values it sent are
        // queued ahead of this call. A transfer that had already sent its
        // last block ends without -1; this brings the dialog back then.
        QMetaObject::invokeMethod(this, [this] { FinishAbort(); }, Qt::QueuedConnection);
        return;
    }
    default:
        return;
    }
}

void firmupdatedialog::FinishAbort()
{
    // If the transfer's -1 came first, UpdateStatusFW has already left StateAborting and nothing
    // remains to do.
    if (m_state != StateAborting)
        return;
    TESS_DEBUG("中断処理完了 (最後の通知なし)");
    RestoreWaitCursor();
    SetState(StateLoaded);
    ui.progressBar->hide();
}

void firmupdatedialog::RestoreWaitCursor()
{
    // Override cursors stack, so the flag makes one restore match one set however often this is
    // called.
    if (!m_waitCursor)
        return;
    m_waitCursor = false;
    QApplication::restoreOverrideCursor();
}

void firmupdatedialog::UpdateStatusFW(int TransferredFWSize)
{
    const int value = TransferredFWSize;
    TESS_DEBUG("size=%d", value);
    RestoreWaitCursor();
    // The first value of any kind ends the request phase, so even an immediate -1 is handled as a
    // failed update with its warning. For a 1000-byte image, 400 moves the bar to 400 and 1000
    // finishes.
    if (m_state == StateRequesting)
        SetState(StateUpdating);
    switch (m_state) {
    case StateUpdating:
        if (value < 0) {
            QMessageBox::warning(this, tr("警告"), tr("ファームウェア更新に失敗しました。"), QMessageBox::Ok,
                                 QMessageBox::NoButton);
            SetState(StateLoaded);
            ui.progressBar->hide();
        } else if (value < m_imageSize) {
            ui.progressBar->setValue(value);
        } else {
            TESS_DEBUG("全て転送し終わった size=%d", value);
            SetState(StateLoaded);
            ui.progressBar->hide();
        }
        return;
    case StateAborting:
        // After an abort -1 is the expected end, so no warning appears.
        if (value < 0) {
            TESS_DEBUG("中断処理完了");
            SetState(StateLoaded);
            ui.progressBar->hide();
        } else {
            TESS_DEBUG("キャンセルされたあとの通知は無視する size=%d", value);
        }
        return;
    default:
        return;
    }
}

void firmupdatedialog::resizeEvent(QResizeEvent *)
{
    if (ui.groupBoxFirmware->isVisible())
        DispFilePath();
}

void firmupdatedialog::closeEvent(QCloseEvent *event)
{
    TESS_DEBUG_STREAM();
    if (m_state >= StateRequesting)
        event->ignore();
}

void firmupdatedialog::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter press no button through the dialog; only Escape acts.
    if (event->key() != Qt::Key_Escape)
        return;
    TESS_DEBUG_STREAM();
    if (m_state <= StateLoaded)
        done(QDialog::Rejected);
}
