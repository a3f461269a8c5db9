/*
 * Runs one event re-check pass and sends its changes unless stopped, clearing the stop flag last
 * either way.
 */
#include "CCautionRecheckThread.h"

#include "CNetworkManager.h"

CCautionRecheckThread::CCautionRecheckThread(CNetworkManager *manager) : m_manager(manager) {}

void CCautionRecheckThread::run()
{
    const int mask = m_manager->UpdateEventInfoRead(&m_stop);
    if (mask && !m_stop)
        m_manager->SendNotifyRequest(mask, QStringLiteral("Caution Recheck."));
    ClearStopFlag();
}
