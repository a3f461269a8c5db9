/*
 * Polls one device in a loop: each round asks the manager for its model type and, for a switch or
 * access point, has the manager refresh the terminal table. The stop and restart flags go into
 * that call, so a request raised during a pass can reach it.
 */
#include "CTermConnectUpdateThread.h"

#include "CNetworkManager.h"

#include <QElapsedTimer>

CTermConnectUpdateThread::CTermConnectUpdateThread(CNetworkManager *manager, NetworkSearchReply reply)
    : CNetmngWorkerThread(QByteArray(reinterpret_cast<const char *>(reply.mac), 6)), m_manager(manager),
      m_reply(reply)
{
}

CTermConnectUpdateThread::~CTermConnectUpdateThread()
{
    std::lock_guard<std::mutex> lock(m_endMutex);
}

int CTermConnectUpdateThread::UpdateRequest()
{
    if (isRunning()) {
        // Set before the wake, so that the woken loop finds the flag.
        m_restart = true;
        Wake();
    }
    return 0;
}

NetworkSearchReply CTermConnectUpdateThread::GetNetworkSearchReply()
{
    std::lock_guard<std::mutex> lock(m_replyMutex);
    return m_reply;
}

void CTermConnectUpdateThread::run()
{
    QElapsedTimer timer;
    timer.start();
    m_restart = true;
    while (!m_stop) {
        if (timer.elapsed() >= kPeriodMs || m_restart) {
            // Cleared before the pass: a request arriving during it survives and brings another
            // round.
            m_restart = false;
            const int kind = m_manager->TerminalModelType(m_mac);
            if (kind == ModelTypeSwitch || kind == ModelTypeWlap)
                m_manager->UpdateTermConnectInfo(m_stop, m_restart, m_mac);
            // Restarted after the pass, so the period counts from its end.
            timer.restart();
        }
        // Until the period is over, a restart or a stop: no short tick.
        if (!m_restart)
            WaitForWork(int(qMax<qint64>(0, kPeriodMs - timer.elapsed())));
    }
    std::lock_guard<std::mutex> lock(m_endMutex);
    ClearStopFlag();
}
