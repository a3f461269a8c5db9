#pragma once

#include "CModelWorkerThread.h"

#include <atomic>

// Refreshes every connected device once per MoniTimeIntTermInfo seconds. A
// restart request re-reads the period and starts the wait anew, so the first
// pass comes one full period after the start.
class CModelInfoAllUpdateThread : public CModelWorkerThread
{
public:
    explicit CModelInfoAllUpdateThread(CModelInfo *owner) : CModelWorkerThread(owner) {}

    // Milliseconds per second of the setting; tests shorten it.
    void SetSecondMs(int ms) { m_secondMs.store(ms, std::memory_order_relaxed); }

protected:
    void RunLoop() override;

private:
    qint64 ReadPeriodMs() const;
    void RunPass();

    std::atomic<int> m_secondMs{1000};
};
