/*
 * Reads one port's speed and, when its link is up, its sent and received traffic through the
 * network controller, then stores all three values in one call. The reads run in sequence with a
 * look at the stop flag after each, and a failure or stop leaves the store's record as it was.
 */
#include "CPortInfoUpdateThread.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <cstring>

void CPortInfoUpdateThread::run()
{
    // The result is not needed here; ClearStopFlag has to come last, as it marks the run's end for
    // the manager that deletes the job.
    GetPortInfo();
    ClearStopFlag();
}

int CPortInfoUpdateThread::GetPortInfo()
{
    // The copy below takes exactly 6 bytes.
    if (m_mac.size() != 6)
        return VRD_ERR_GENERAL;
    CModelInfo *store = IMainWindow::Ask(&IMainWindow::GetModelInfo, nullptr);
    CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (!store || !facade)
        return VRD_ERR_GENERAL;
    static const char *const kName = "CPortInfoUpdateThread::GetPortInfo";
    unsigned char raw[6];
    std::memcpy(raw, m_mac.constData(), 6);

    int speed = -1;
    int ret = facade->GetPortSpeed(raw, m_port, &speed);
    if (ret != 0) {
        TESS_DEBUG("[ERR][%s][%d] GetPortSpeed Failed. (code:0x%08X)", kName, __LINE__, ret);
        return VRD_ERR_GENERAL;
    }
    if (IsStopRequested())
        return VRD_ERR_GENERAL;
    int64_t txOctets = 0;
    int64_t rxOctets = 0;
    // Speed code 0 skips both traffic reads, so the zeros set above are what gets stored.
    if (speed != 0) {
        ret = facade->GetPortTxTraffic(raw, m_port, &txOctets);
        if (ret != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetPortTxTraffic Failed. (code:0x%08X)", kName, __LINE__, ret);
            return VRD_ERR_GENERAL;
        }
        if (IsStopRequested())
            return VRD_ERR_GENERAL;
        ret = facade->GetPortRxTraffic(raw, m_port, &rxOctets);
        if (ret != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetPortRxTraffic Failed. (code:0x%08X)", kName, __LINE__, ret);
            return VRD_ERR_GENERAL;
        }
        if (IsStopRequested())
            return VRD_ERR_GENERAL;
    }
    // A port that is down keeps a record with speed code 0 and no traffic.
    store->SetModelPortInfo(m_mac, m_port, speed, quint64(txOctets), quint64(rxOctets));
    return 0;
}
