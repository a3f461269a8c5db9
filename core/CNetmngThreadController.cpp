/*
 * Repeats the manager's four cleanup calls with a 10 ms sleep between rounds; a stop request is
 * noticed only after the current round and its sleep.
 */
#include "CNetmngThreadController.h"

#include "CNetworkManager.h"

CNetmngThreadController::CNetmngThreadController(CNetworkManager *manager) : m_manager(manager) {}

int CNetmngThreadController::StartThread()
{
    start(QThread::InheritPriority);
    return 0;
}

void CNetmngThreadController::run()
{
    while (!m_stop) {
        m_manager->TerminateVlanInfoUpdateThread();
        m_manager->TerminateIpAddrUpdateThread();
        m_manager->TerminatePortInfoUpdateThread();
        m_manager->TerminateLostTermConnectUpdateThread();
        msleep(kPeriodMs);
    }
    // Last, because a stop flag left set would end the next run before its first round.
    ClearStopFlag();
}
