#pragma once

#include "CNetmngWorkerThread.h"

class CNetworkManager;

// Deletes the network manager's one-shot jobs (VLAN, address, port) once they
// have ended, every 10 ms while any is listed; with none it sleeps until the
// manager lists one (Wake).
class CNetmngThreadController : public CNetmngWorkerThread
{
public:
    static constexpr int kPeriodMs = 10;
    // The longest idle sleep: a backstop only, every listing wakes it.
    static constexpr int kIdleWaitMs = 1000;

    explicit CNetmngThreadController(CNetworkManager *manager);

    int StartThread();

protected:
    void run() override;

private:
    CNetworkManager *m_manager;
};
