// The device-settings button: the selected switch's or access point's
// settings dialog, run modally while the window keeps it for the firmware
// thread's progress values.

#include "VRDmonitor.h"

#include "CModelInfo.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "ModelLabelInfo.h"
#include "SlaveSettingDialog.h"

#include <QMessageBox>

void VRDmonitor::on_pushButtonBaseSetting_clicked()
{
    TESS_DEBUG_STREAM();
    CSnapshot *snapshot = GetSnapshot();
    if (snapshot && snapshot->GetSnapshotSaveThreadRunning()) {
        if (DispMessageQuestion(tr("スナップショット機能が動作中です。中断して実行してもよろしいですか？"))
            != QMessageBox::Yes)
            return;
        snapshot->EndSnapshotSaveThread();
    }

    const QByteArray mac = GetSelectMACAddress();
    ModelLabelInfo label;
    int modelNo = 0;
    if (CModelInfo *model = GetModelInfo()) {
        model->GetModelLabelInfo(mac, label);
        modelNo = int(model->GetModelNo(mac));
    }
    auto *dialog = new SlaveSettingDialog(mac, modelNo, label.GetSnapshotEnabled(), this);
    SetSlaveSettingDialog(dialog);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->exec();
    // Waits for a progress value being emitted on the dialog; none reaches
    // it after this.
    SetSlaveSettingDialog(nullptr);
    delete dialog;
}
