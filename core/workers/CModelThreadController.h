#pragma once

#include "CModelWorkerThread.h"

// Deletes the store's finished Dante name jobs every 10 ms while any is
// listed, and sleeps while none is.
class CModelThreadController : public CModelWorkerThread
{
public:
    static constexpr int kPeriodMs = 10;
    // The longest idle sleep: a backstop only, a job's start wakes it.
    static constexpr int kIdleWaitMs = 1000;

    explicit CModelThreadController(CModelInfo *owner) : CModelWorkerThread(owner) {}

protected:
    void RunLoop() override;
};
