#pragma once

#include "CModelWorkerThread.h"

#include <QByteArray>

#include <atomic>

// The selected device's common information: at once on a request (it takes
// the selection afresh then), then every 10 s on the same device.
class CModelCmnInfoUpdateThread : public CModelWorkerThread
{
public:
    static constexpr int kPeriodMs = 10000;

    explicit CModelCmnInfoUpdateThread(CModelInfo *owner) : CModelWorkerThread(owner) {}

    void SetPeriodMs(int ms)
    {
        m_periodMs.store(ms, std::memory_order_relaxed);
        Wake();   // a wait for the old period ends
    }

protected:
    void RunLoop() override;

private:
    void Refresh(const QByteArray &mac);

    std::atomic<int> m_periodMs{kPeriodMs};
};
