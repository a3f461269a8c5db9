/*
 * Passes the switch layer's model and firmware calls to the model store, looked up anew each time
 * as it may be absent, and its event records to the owner's queue.
 */
#include "CSwitchHost.h"

#include "CNetworkController.h"
#include "ISwitchModelStore.h"

namespace {

const unsigned char *MacBytes(const QByteArray &mac) { return reinterpret_cast<const unsigned char *>(mac.constData()); }

} // namespace

int CSwitchHost::GetModelNo(const QByteArray &mac)
{
    ISwitchModelStore *store = ISwitchModelStore::Get();
    // The store expects 6 raw bytes, so an array of another size gives 0, model unknown.
    return store && mac.size() == 6 ? store->GetModelNo(MacBytes(mac)) : 0;
}

bool CSwitchHost::IsFwUpdateRunning(const QByteArray &mac)
{
    ISwitchModelStore *store = ISwitchModelStore::Get();
    return store && mac.size() == 6 && store->GetModelFwUpdateExec(MacBytes(mac));
}

void CSwitchHost::NotifyFwProgress(int bytes)
{
    if (ISwitchModelStore *store = ISwitchModelStore::Get())
        store->FwUpdateStatusCallback(bytes);
}

void CSwitchHost::SetFwUpdateRunning(const QByteArray &mac, bool running)
{
    ISwitchModelStore *store = ISwitchModelStore::Get();
    if (store && mac.size() == 6)
        store->SetModelFwUpdateExec(MacBytes(mac), running);
}

// Not the owner's virtual PushEventData, as the receive thread may still come here while a
// subclass is being destroyed.
void CSwitchHost::PushEventData(const EventData &record) { m_owner.AppendEvent(record); }
