// Where the Dante name jobs enter the store's job list.

#include "CModelInfo.h"

#include "CModelWorkerThread.h"

void CModelInfo::ListDanteDevNameJob(CModelWorkerThread *job)
{
    if (!job)
        return;
    {
        std::lock_guard<std::mutex> lock(m_danteNameMutex);
        m_danteNameJobs.append(job);
    }
    // With no job listed the controller sleeps; it reaps on its 10 ms period
    // only once it knows of one.
    WakeThreadController();
}
