#pragma once

#include "ui_SlaveSettingDialog.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class firmupdatedialog;

// The modal settings dialog of one maker switch or access point: the
// snapshot flag (shown only), the label and the comment (each stored as
// soon as its edit finishes), and by model either the firmware update or
// the device's address with the IP address dialog. It is also where the
// firmware thread's progress values arrive: NotifyStatusFWUpdate is emitted
// in that thread and queued to UpdateStatusFW in the GUI thread.
class SlaveSettingDialog : public QDialog
{
    Q_OBJECT

public:
    SlaveSettingDialog(const QByteArray &mac, int modelNo, bool snapshotUse, QWidget *parent = nullptr);
    ~SlaveSettingDialog() override;

    // Fills the address line from the switch; always 0.
    int DispIPAddress();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The firmware dialog while it runs, else null.
    firmupdatedialog *GetFirmwareDialog() const { return m_firmwareDialog; }

signals:
    void NotifyStatusFWUpdate(int TransferredFWSize);

public slots:
    void UpdateStatusFW(int TransferredFWSize);
    void on_pushButtonUpdate_clicked();
    void on_lineEdit_ModelLabel_changed();
    void on_lineEdit_ModelComment_changed();
    void on_pushButtonIPSetting_clicked();

private:
    void SetTitle();
    // The MAC as the facade takes it; null while the dialog has no device.
    const unsigned char *RawMac() const;

    Ui::SlaveSettingDialog ui;
    QByteArray m_mac;
    firmupdatedialog *m_firmwareDialog = nullptr;
    QString m_formTitle;
};
