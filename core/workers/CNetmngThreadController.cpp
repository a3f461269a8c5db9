#include "CNetmngThreadController.h"

#include "CNetworkManager.h"

CNetmngThreadController::CNetmngThreadController(CNetworkManager *manager) : m_manager(manager) {}

int CNetmngThreadController::StartThread()
{
    Start();
    return 0;
}

void CNetmngThreadController::run()
{
    while (!m_stop) {
        m_manager->TerminateVlanInfoUpdateThread();
        m_manager->TerminateIpAddrUpdateThread();
        m_manager->TerminatePortInfoUpdateThread();
        m_manager->TerminateLostTermConnectUpdateThread();
        // While something is listed to reap, every period, so that a key
        // gets its next job one period after the last one ended; with
        // nothing listed, asleep until the manager lists something.
        if (m_manager->HasThreadsToReap())
            SleepUnlessStopped(kPeriodMs);
        else
            WaitForWork(kIdleWaitMs);
    }
    ClearStopFlag();
}
