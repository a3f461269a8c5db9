#pragma once

#include "CNetmngWorkerThread.h"
#include "NetworkSearchReply.h"

#include <mutex>

class CNetworkManager;

// Reads, for one switch or access point, which MACs were learned on which
// port, every 3 s or at once on request, and hands the table to the network
// manager's reconciliation. One per device that answers the search; the
// manager owns it.
class CTermConnectUpdateThread : public CNetmngWorkerThread
{
public:
    static constexpr int kPeriodMs = 3000;

    CTermConnectUpdateThread(CNetworkManager *manager, NetworkSearchReply reply);
    ~CTermConnectUpdateThread() override;

    // A pass is due at once; a pass under way ends early and starts again.
    // Nothing while the thread does not run.
    int UpdateRequest();

    NetworkSearchReply GetNetworkSearchReply();

protected:
    void run() override;

private:
    CNetworkManager *m_manager;
    std::mutex m_replyMutex;
    // The end of run() and the destructor meet under this mutex, so that
    // ThreadSanitizer sees the thread's last writes happen before the
    // deletion (Qt's own "finished" hand-over is invisible to it).
    std::mutex m_endMutex;
    NetworkSearchReply m_reply;
};
