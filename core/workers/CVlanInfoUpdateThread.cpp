/*
 * Fills one device's VLAN record in two steps: run() first stores a list of empty ports, then
 * reads port after port through the network controller and replaces the whole list with one store
 * call. A stop request seen between two ports returns before that call, so the first list stays.
 */
#include "CVlanInfoUpdateThread.h"

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <algorithm>
#include <cstring>

namespace {

CModelInfo *Store()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

// Orders by VLAN ID, then by flag: (10, 0) comes before (10, 1), and both before (20, 0).
bool LessVlan(const VlanIdInfo &a, const VlanIdInfo &b)
{
    if (a.GetVlanId() != b.GetVlanId())
        return a.GetVlanId() < b.GetVlanId();
    return a.GetFlag() < b.GetFlag();
}

} // namespace

QList<ModelVlanInfo> CVlanInfoUpdateThread::PlaceholderList(int portCount, const VlanIdInfo *entry)
{
    QList<ModelVlanInfo> list;
    for (int port = 1; port <= portCount; ++port)
        list.append(ModelVlanInfo(port, entry ? QList<VlanIdInfo>{*entry} : QList<VlanIdInfo>()));
    return list;
}

void CVlanInfoUpdateThread::run()
{
    ClearVlanInfo();
    GetVlanInfo();
    ClearStopFlag();
}

int CVlanInfoUpdateThread::ClearVlanInfo()
{
    CModelInfo *store = Store();
    if (!store)
        return VRD_ERR_GENERAL;
    QList<ModelVlanInfo> list = PlaceholderList(m_portCount, nullptr);
    if (store->GetModelType(m_mac) == ModelTypeWlap)
        list.append(ModelVlanInfo(-1, {VlanIdInfo(kNoVlanId, 0)}));
    store->UpdateModelVlanInfo(m_mac, list);
    return 0;
}

int CVlanInfoUpdateThread::GetVlanInfo()
{
    // The copy below takes exactly six bytes, so an address of another length ends here.
    if (m_mac.size() != 6)
        return VRD_ERR_GENERAL;
    CModelInfo *store = IMainWindow::Ask(&IMainWindow::GetModelInfo, nullptr);
    CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (!store || !facade)
        return VRD_ERR_GENERAL;
    unsigned char raw[6];
    std::memcpy(raw, m_mac.constData(), 6);

    QList<ModelVlanInfo> list;
    for (int port = 1; port <= m_portCount; ++port) {
        // Tested once per port: a read already under way is finished first.
        if (IsStopRequested())
            return VRD_ERR_GENERAL;
        QList<VlanIdInfo> entries;
        const int ret = facade->GetVlanId(raw, port, &entries);
        if (ret != 0) {
            TESS_DEBUG("[ERR][%s][%d] GetVlanId Failed. (code:0x%08X)", "CVlanInfoUpdateThread::GetVlanInfo",
                       __LINE__, ret);
            // The failed port keeps its place in the list with a marker entry, and the remaining
            // ports are still read.
            list.append(ModelVlanInfo(port, {VlanIdInfo(kReadFailedVlanId, 0)}));
            continue;
        }
        // The facade marks the untagged access VLAN with 1; the record keeps
        // 1 for tagged.
        QList<VlanIdInfo> vlans;
        // The flag is inverted: (10, 1) from the facade is stored as (10, 0), and (20, 0) as (20,
        // 1).
        for (const VlanIdInfo &entry : qAsConst(entries))
            vlans.append(VlanIdInfo(entry.GetVlanId(), entry.GetFlag() != 1 ? 1 : 0));
        std::sort(vlans.begin(), vlans.end(), LessVlan);
        list.append(ModelVlanInfo(port, vlans));
    }
    if (store->GetModelType(m_mac) == ModelTypeWlap)
        list.append(ModelVlanInfo(-1, {VlanIdInfo(kNoVlanId, 0)}));
    store->UpdateModelVlanInfo(m_mac, list);
    return 0;
}
