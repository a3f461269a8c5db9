#pragma once

#include "CModelWorkerThread.h"
#include "EModelType.h"

#include <QByteArray>

#include <atomic>

// The selected device's details (ports, radios, Dante status): at once on a
// request, then every 3 s on the same device. The device's kind is taken once
// per request.
class CModelDetailInfoUpdateThread : public CModelWorkerThread
{
public:
    static constexpr int kPeriodMs = 3000;

    explicit CModelDetailInfoUpdateThread(CModelInfo *owner) : CModelWorkerThread(owner) {}

    void SetPeriodMs(int ms)
    {
        m_periodMs.store(ms, std::memory_order_relaxed);
        Wake();   // a wait for the old period ends
    }

protected:
    void RunLoop() override;

private:
    void Refresh(const QByteArray &mac, EModelType kind, bool first);

    std::atomic<int> m_periodMs{kPeriodMs};
};
