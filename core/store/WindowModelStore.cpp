#include "WindowModelStore.h"

#include "CModelInfo.h"
#include "IMainWindow.h"
#include "ISwitchModelStore.h"

namespace {

// Null while no window or no store exists yet (start-up, tests).
CModelInfo *ModelInfo()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

class WindowModelStore : public ISwitchModelStore
{
public:
    int GetModelNo(const unsigned char *mac) override
    {
        CModelInfo *info = ModelInfo();
        return info ? int(info->GetModelNo(mac)) : 0;
    }
    bool GetModelFwUpdateExec(const unsigned char *mac) override
    {
        CModelInfo *info = ModelInfo();
        return info && info->GetModelFwUpdateExec(mac);
    }
    void SetModelFwUpdateExec(const unsigned char *mac, bool running) override
    {
        if (CModelInfo *info = ModelInfo())
            info->SetModelFwUpdateExec(mac, running);
    }
    // The store hands the value to the open device dialog, or drops it when
    // none is open; it needs no store instance of its own.
    void FwUpdateStatusCallback(int bytes) override { CModelInfo::FwUpdateStatusCallback(bytes); }
};

} // namespace

void InstallWindowModelStore()
{
    static WindowModelStore store;
    ISwitchModelStore::Set(&store);
}
