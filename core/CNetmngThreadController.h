#pragma once

#include "CNetmngWorkerThread.h"

class CNetworkManager;

// Deletes the network manager's one-shot jobs (VLAN, address, port) once they
// have ended, every 10 ms.
class CNetmngThreadController : public CNetmngWorkerThread
{
public:
    static constexpr int kPeriodMs = 10;

    explicit CNetmngThreadController(CNetworkManager *manager);

    int StartThread();

protected:
    void run() override;

private:
    CNetworkManager *m_manager;
};
