// The basic settings command: the dialog, and each changed value handed to
// the part of the system that depends on it.

#include "VRDmonitor.h"

#include "BaseSettingDialog.h"
#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "DebugLog.h"

#include <memory>

// Runs a modal dialog on copies of three numbers and a flag, then stores and announces only those
// that differ from the copy the dialog began with, so accepting without a change restarts and
// redraws nothing. The stored members are shared under m_shareMutex, which is held only for the
// short copies in and out. A cancelled dialog leaves them all as they were.
void VRDmonitor::basicSettingClicked()
{
    int slave = 0;
    int loss = 0;
    int term = 0;
    {
        // One lock covers the three reads, so they belong together; the block releases it before
        // the dialog, which stays open as long as the user likes.
        std::lock_guard<std::mutex> lock(m_shareMutex);
        slave = m_moniTimeIntSlave;
        loss = m_moniNumTimeLossDetectSlave;
        term = m_moniTimeIntTermInfo;
    }
    const bool comp = GetCompTargetDevice();

    auto dialog = std::make_unique<BaseSettingDialog>(slave, loss, term, comp, this);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (dialog->exec() != QDialog::Accepted)
        return;

    // Each value is stored before its consumer runs, so that a worker the
    // consumer restarts reads the new one.
    if (dialog->GetMoniTimeIntSlave() != slave) {
        TESS_DEBUG("MoniTimeIntSlave %d -> %d", slave, dialog->GetMoniTimeIntSlave());
        {
            // The lock ends with this block, before the notification: std::mutex is not recursive,
            // so a consumer reading the setting on this thread could not lock it again.
            std::lock_guard<std::mutex> lock(m_shareMutex);
            m_moniTimeIntSlave = dialog->GetMoniTimeIntSlave();
        }
        // Without a manager the new value stays stored and only the notification is skipped.
        if (CNetworkManager *manager = GetNetworkManager())
            manager->NotifyNetworkMonitorRestart();
    }
    if (dialog->GetMoniNumTimeLossDetectSlave() != loss) {
        TESS_DEBUG("MoniNumTimeLossDetectSlave %d -> %d", loss, dialog->GetMoniNumTimeLossDetectSlave());
        {
            std::lock_guard<std::mutex> lock(m_shareMutex);
            m_moniNumTimeLossDetectSlave = dialog->GetMoniNumTimeLossDetectSlave();
        }
        if (CNetworkManager *manager = GetNetworkManager())
            manager->NotifyLostDetectCountChange();
    }
    if (dialog->GetMoniTimeIntTermInfo() != term) {
        TESS_DEBUG("MoniTimeIntTermInfo %d -> %d", term, dialog->GetMoniTimeIntTermInfo());
        {
            std::lock_guard<std::mutex> lock(m_shareMutex);
            m_moniTimeIntTermInfo = dialog->GetMoniTimeIntTermInfo();
        }
        if (CModelInfo *info = GetModelInfo())
            info->NotifyAllUpdateIntervalChange();
    }
    if (dialog->GetCompTargetDevice() != comp) {
        TESS_DEBUG("CompTargetDevice %d -> %d", int(comp), int(dialog->GetCompTargetDevice()));
        {
            std::lock_guard<std::mutex> lock(m_shareMutex);
            m_compTargetDevice = dialog->GetCompTargetDevice();
        }
        // This setting has no outside consumer to notify; the window redraws itself.
        RedisplaySnapshotChange();
    }
}
