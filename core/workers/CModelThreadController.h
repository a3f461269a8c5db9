#pragma once

#include "CModelWorkerThread.h"

#include <atomic>

// Deletes the store's finished Dante name jobs every 10 ms while any is
// listed, and sleeps while none is.
class CModelThreadController : public CModelWorkerThread
{
public:
    static constexpr int kPeriodMs = 10;
    // The longest idle sleep: a backstop only, a job's start wakes it.
    static constexpr int kIdleWaitMs = 1000;

    explicit CModelThreadController(CModelInfo *owner) : CModelWorkerThread(owner) {}

    // For tests: the idle sleep of the controllers started from now on, so
    // that a test can make it longer than it waits and tell a wake-up from
    // the sleep's end. 0 restores kIdleWaitMs.
    static void SetIdleWaitForTest(int ms) { s_idleWaitForTestMs = ms; }

protected:
    void RunLoop() override;

private:
    static inline std::atomic<int> s_idleWaitForTestMs{0};
};
