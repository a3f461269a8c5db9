#include "CModelThreadController.h"

#include "CModelInfo.h"

void CModelThreadController::RunLoop()
{
    const int idleWaitMs = s_idleWaitForTestMs > 0 ? s_idleWaitForTestMs.load() : kIdleWaitMs;
    while (!IsStopped()) {
        TakeRestart();
        m_owner->TerminateDanteDevNameUpdateThread();
        // Every 10 ms while a job is listed (a key gets its next job one
        // period after the last one ended); with none, asleep until a job's
        // start wakes it (CModelInfo::WakeThreadController).
        WaitForWork(m_owner->HasDanteDevNameJobs() ? kPeriodMs : idleWaitMs);
    }
}
