#pragma once

#include "CNetmngWorkerThread.h"

#include <mutex>

class CNetworkManager;

// One pass over the devices on one switch: each device's IPv4 address goes
// into its device record. The maker's switches and access points are asked
// over the management protocol; the PC and the end devices are looked up in
// the PC's adapter list and neighbour table. Runs once; the manager's thread
// controller deletes it after it ended.
class CIpAddrUpdateThread : public CNetmngWorkerThread
{
public:
    CIpAddrUpdateThread(CNetworkManager *manager, const QByteArray &mac);
    ~CIpAddrUpdateThread() override;

    // 0 when both lists were walked to their end, -1 when a stop request or
    // a malformed entry ended the pass.
    int GetConnectModelIpAddr();

protected:
    void run() override;

private:
    CNetworkManager *m_manager;
    // The end of run() and the destructor meet under this mutex, so that
    // ThreadSanitizer sees the thread's last writes happen before the
    // deletion (Qt's own "finished" hand-over is invisible to it).
    std::mutex m_endMutex;
};
