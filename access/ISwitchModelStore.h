#pragma once

#include <atomic>

// What the facade needs of the model information store, which lives in the
// layer above it: a switch's model number, the firmware-running mark and the
// place firmware progress goes. The store's side registers one process-wide
// instance; with none registered every switch's model is unknown and nothing
// is marked. Read from the receive, firmware and worker threads.
class ISwitchModelStore
{
public:
    virtual ~ISwitchModelStore() = default;

    static ISwitchModelStore *Get() { return s_store.load(std::memory_order_acquire); }
    static void Set(ISwitchModelStore *store) { s_store.store(store, std::memory_order_release); }

    // mac is 6 bytes.
    virtual int GetModelNo(const unsigned char *mac) = 0;
    virtual bool GetModelFwUpdateExec(const unsigned char *mac) = 0;
    virtual void SetModelFwUpdateExec(const unsigned char *mac, bool running) = 0;
    virtual void FwUpdateStatusCallback(int bytes) = 0;

private:
    static inline std::atomic<ISwitchModelStore *> s_store{nullptr};
};
