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

void CSwitchHost::NotifyFwProgress(int bytes)
{
    // The store hands the value to the open device dialog, or drops it when
    // none is open; it needs no store instance of its own.
    CModelInfo::FwUpdateStatusCallback(bytes);
}

void CSwitchHost::SetFwUpdateRunning(const QByteArray &mac, bool running)
{
    CModelInfo *info = ModelInfo();
    if (info && mac.size() == 6)
        info->SetModelFwUpdateExec(reinterpret_cast<const unsigned char *>(mac.constData()), running);
}

void CSwitchHost::PushEventData(const EventData &record) { m_owner.AppendEvent(record); }
