#include "CSwitchHost.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "IMainWindow.h"

namespace {

// Null while no window or no store exists yet (start-up, tests).
CModelInfo *ModelInfo()
{
    IMainWindow *window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

} // namespace

int CSwitchHost::GetModelNo(const QByteArray &mac)
{
    CModelInfo *info = ModelInfo();
    return info && mac.size() == 6 ? int(info->GetModelNo(mac)) : 0;
}

bool CSwitchHost::IsFwUpdateRunning(const QByteArray &mac)
{
    CModelInfo *info = ModelInfo();
    return info && mac.size() == 6
           && info->GetModelFwUpdateExec(reinterpret_cast<const unsigned char *>(mac.constData()));
}

void CSwitchHost::NotifyFwProgress(int)
{
    // not yet forwarded: CModelInfo::FwUpdateStatusCallback, which hands the
    // value to the open device dialog, is not in the store yet.
}

void CSwitchHost::SetFwUpdateRunning(const QByteArray &, bool)
{
    // not yet forwarded: CModelInfo::SetModelFwUpdateExec is not in the store
    // yet, so the switch is not marked while its firmware is sent.
}

void CSwitchHost::PushEventData(const EventData &record) { m_owner.AppendEvent(record); }
