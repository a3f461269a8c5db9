#pragma once

#include "CNetmngWorkerThread.h"

#include <atomic>

class CNetworkController;
class CNetworkManager;

// Searches the segment every MoniTimeIntSlave seconds (a search that could
// not go out is tried again at each turn until it does), feeds the answers and
// the event queue into the network manager every 500 ms, and at each
// period's end runs the loss check and the caution re-check before the next
// search. It finds the manager and the facade through the window.
class CNetworkMonitorThread : public CNetmngWorkerThread
{
public:
    static constexpr int kDrainPeriodMs = 500;
    // A drain takes at most this many records of each kind (a full event
    // queue), so a flood of traps cannot keep it from the loss check or from
    // ending.
    static constexpr int kMaxDrainRecords = 4096;

    explicit CNetworkMonitorThread(CNetworkManager *manager);

    // Sets the restart flag (an immediate search, the period read afresh) and
    // starts the thread unless it runs.
    int UpdateRequest();
    int ProcNetworkSearchReply();

    // For tests: how many drains of the search replies and the event queue
    // the monitor threads of this process have ended.
    static int DrainsEndedForTest() { return s_drainsEnded.load(); }

protected:
    void run() override;

private:
    bool SendNetworkSearch(CNetworkController *controller, bool owedBefore);

    static inline std::atomic<int> s_drainsEnded{0};
};
