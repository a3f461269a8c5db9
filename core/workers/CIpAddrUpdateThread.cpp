/*
 * Collects addresses for the devices on one switch in two walks, first over the connect list and
 * then over the terminal list. Each result passes through the local store helper, which drops
 * empty addresses. A stop request is tested before each entry and ends the pass, as does a
 * malformed MAC in the first list, whereas a failed query only skips its device. After both walks
 * the window is asked to refresh, and run() finally clears the stop flag.
 */
#include "CIpAddrUpdateThread.h"

#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <string>

CIpAddrUpdateThread::CIpAddrUpdateThread(CNetworkManager *manager, const QByteArray &mac)
    : CNetmngWorkerThread(mac), m_manager(manager)
{
}

CIpAddrUpdateThread::~CIpAddrUpdateThread()
{
    std::lock_guard<std::mutex> lock(m_endMutex);
}

void CIpAddrUpdateThread::run()
{
    GetConnectModelIpAddr();
    // Taken only after the pass and held while the flag is cleared, so the destructor can't get
    // past its own lock during that last write.
    std::lock_guard<std::mutex> lock(m_endMutex);
    ClearStopFlag();
}

int CIpAddrUpdateThread::GetConnectModelIpAddr()
{
    const CNetworkManager::TerminalServices &services = m_manager->GetTerminalServices();
    auto store = [&services](const QByteArray &mac, const QString &address) {
        // A lookup that found nothing (a table not readable, an entry aged
        // out) is no news about the device: the address already known stays.
        if (!address.isEmpty() && services.setModelDataIpAddr)
            services.setModelDataIpAddr(mac, address);
    };

    const QByteArray adapterMac = GetNetworkIFMacAddress();
    QList<ConnectInfo> connects;
    m_manager->GetConnectInfo(m_mac, connects);
    m_manager->ClearCmdResult();
    CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    for (const ConnectInfo &c : qAsConst(connects)) {
        if (m_stop)
            return VRD_ERR_GENERAL;
        const QByteArray mac = c.GetMacAddr();
        if (mac.size() != 6)
            return VRD_ERR_GENERAL;
        // The PC's own adapter is looked up through the manager instead of being queried over the
        // network.
        if (mac == adapterMac) {
            store(mac, m_manager->GetIpAddr(mac));
            continue;
        }
        const int kind = m_manager->TerminalModelType(mac);
        if (kind != ModelTypeSwitch && kind != ModelTypeWlap)
            continue;
        std::string address;
        // Without a network controller the result counts as a time-out, so the device takes the
        // same path as a failed query: logged, skipped, and its stored address kept.
        const int result = facade ? facade->GetIPAddress(reinterpret_cast<const unsigned char *>(mac.constData()),
                                                         &address)
                                  : VRD_ERR_TIMEOUT;
        if (result != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetIPAddress Failed. (code:0x%08X)", "CIpAddrUpdateThread::GetConnectModelIpAddr",
                       __LINE__, unsigned(result));
            continue;
        }
        store(mac, QString::fromStdString(address));
    }

    QList<TermConnectInfo> terms;
    m_manager->GetTermConnectInfo(m_mac, terms);
    for (const TermConnectInfo &t : qAsConst(terms)) {
        if (m_stop)
            return VRD_ERR_GENERAL;
        store(t.GetMacAddr(), m_manager->GetIpAddr(t.GetMacAddr()));
    }

    const auto window = IMainWindow::GetMainWindow();
    // Reached only by a complete pass. The selection is read now, since the user may have moved to
    // another switch during the queries; the list is then left alone.
    if (window && window->GetSelectMACAddress() == m_mac) {
        TESS_DEBUG("** [Emit] NotifyListUpdateRequest *****");
        window->NotifyListUpdateRequest();
    }
    return 0;
}
