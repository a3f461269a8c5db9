#pragma once

#include "CNetmngWorkerThread.h"

class CNetworkManager;

// The device reads of the periodic caution re-check (fan and backup route),
// off the monitor thread: a switch that has just gone silent makes each read
// wait out its time-out and retry, and the monitor's search period, loss
// check and event drain must not wait with it. One pass at a time; the
// monitor starts the next one at a period's end only when this one is done.
class CCautionRecheckThread : public CNetmngWorkerThread
{
public:
    explicit CCautionRecheckThread(CNetworkManager *manager);

protected:
    void run() override;

private:
    CNetworkManager *m_manager;
};
