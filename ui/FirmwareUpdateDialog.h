#pragma once

#include "ui_FirmwareUpdateDialog.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class QCloseEvent;
class QKeyEvent;
class QResizeEvent;

// The modal dialog that reads a firmware image file and transfers it to one
// switch through the facade's firmware thread. Progress values reach it in
// the GUI thread through the device dialog (SlaveSettingDialog), which owns
// and runs it. While a transfer is under way it cannot be closed; the update
// button then aborts it.
class firmupdatedialog : public QDialog
{
    Q_OBJECT

public:
    enum State { StateIdle = 0, StateLoaded = 1, StateRequesting = 2, StateUpdating = 3, StateAborting = 4 };

    // A firmware image larger than this is not read: the switches' images
    // are a few megabytes, and the transfer counts bytes in an int.
    static constexpr qint64 kMaxImageBytes = 64 * 1024 * 1024;

    firmupdatedialog(const unsigned char *mac, QWidget *parent = nullptr);
    ~firmupdatedialog() override;

    // One progress value: image bytes the switch has acknowledged so far
    // (the image size once the switch has taken the end block), or -1 for
    // a failed or aborted transfer.
    void UpdateStatusFW(int TransferredFWSize);
    int UpdateButtonState();
    int DispFilePath();

    int GetState() const { return m_state; }
    int GetImageSize() const { return m_imageSize; }
    QString GetFilePath() const { return m_filePath; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_pushButtonFileSelect_clicked();
    void on_pushButtonUpdate_clicked();

private:
    void SetState(int state);
    // Reads the whole file into `image`; false, with a debug line, when it
    // cannot be opened, is too large or is not read to its end.
    static bool ReadImageFile(const QString &path, QByteArray &image);
    void RestoreWaitCursor();
    // Runs after an abort's cancel has returned and every progress value the
    // transfer sent before its end has been handled.
    void FinishAbort();

    Ui::firmupdatedialog ui;
    unsigned char m_mac[6] = {};
    QByteArray m_image;
    int m_imageSize = 0;
    QString m_filePath;
    int m_state = StateIdle;
    QString m_lastFolder;
    bool m_waitCursor = false;
};
