// CNetworkManager: starting the VLAN and port jobs, one per key.

#include "CNetworkManager.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CPortInfoUpdateThread.h"
#include "CVlanInfoUpdateThread.h"
#include "IMainWindow.h"

#include <cstring>

int CNetworkManager::StartVlanInfoUpdateThread(const QByteArray &mac, int portCount)
{
    if (mac.size() != 6)
        return -1;
    // A job factory set by a test stands in for the whole VLAN read, the
    // model check included.
    if (m_jobs.vlanInfo) {
        std::function<CNetmngWorkerThread *()> create = [this, &mac, portCount] {
            return m_jobs.vlanInfo(this, mac, portCount);
        };
        return StartKeyedJob(m_vlanThreadList, m_vlanThreadMutex, mac, 0, false, create);
    }
    unsigned char raw[6];
    std::memcpy(raw, mac.constData(), 6);
    CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (facade && facade->IsVlanModel(raw)) {
        std::function<CNetmngWorkerThread *()> create = [&mac, portCount]() -> CNetmngWorkerThread * {
            return new CVlanInfoUpdateThread(mac, portCount);
        };
        return StartKeyedJob(m_vlanThreadList, m_vlanThreadMutex, mac, 0, false, create);
    }
    // A model without VLANs needs no job: every port says so at once.
    const VlanIdInfo none(CVlanInfoUpdateThread::kNoVlanId, 0);
    if (CModelInfo *store = IMainWindow::Ask(&IMainWindow::GetModelInfo, nullptr))
        store->UpdateModelVlanInfo(mac, CVlanInfoUpdateThread::PlaceholderList(portCount, &none));
    return 0;
}

int CNetworkManager::StartPortInfoUpdateThread(const QByteArray &mac, int port)
{
    std::function<CNetmngWorkerThread *()> create = [this, &mac, port]() -> CNetmngWorkerThread * {
        if (m_jobs.portInfo)
            return m_jobs.portInfo(this, mac, port);
        return new CPortInfoUpdateThread(mac, port);
    };
    return StartKeyedJob(m_portThreadList, m_portThreadMutex, mac, port, true, create);
}
