// Stand-ins for the caution operations the comparison uses, until the caution
// handling lands with the real ones; they follow the same rules.

#include "CNetworkManager.h"

#include <mutex>

namespace {
constexpr int kListCap = 1000;
}

// Takes no lock itself: UpdateNetworkEventInfo already holds the caution mutex when it adds
// entries.
int CNetworkManager::AddNetworkCautionInfoList(QList<NetworkCautionInfo> &list, NetworkCautionInfo entry)
{
    // A full list loses its oldest entry first, so at 1000 entries an append leaves 1000, with the
    // new one at the end.
    if (list.size() >= kListCap)
        list.removeFirst();
    list.append(entry);
    return 0;
}

int CNetworkManager::AddNetworkEventInfoList(QList<NetworkEventInfo> &list, NetworkEventInfo entry)
{
    if (list.size() >= kListCap)
        list.removeFirst();
    list.append(entry);
    return 0;
}

// Locks the caution mutex itself, so UpdateNetworkEventInfo calls it before taking that mutex. The
// removed entries let the caller tell an unchanged difference from a new one.
int CNetworkManager::DeleteNetworkCautionInfoListSnapEvent(QList<NetworkCautionInfo> *removed)
{
    std::lock_guard<COrderedMutex> lock(m_cautionMutex);
    int mask = 0;
    for (auto it = m_cautionList.begin(); it != m_cautionList.end();) {
        if (it->GetKind() >= 0x18 && it->GetKind() <= 0x1b) {
            if (removed)
                removed->append(*it);
            it = m_cautionList.erase(it);
            mask = kNotifyCautionList;
        } else {
            ++it;
        }
    }
    return mask;
}

// Drops each port that has neither a connection nor a terminal from cautions of four kinds, and
// the caution itself once no port is left. With ports 3 and 5 and only 5 still connected, the
// caution stays with port 5 alone and the mask reports a changed list.
int CNetworkManager::UpdatePortEventInfo(QList<ConnectInfo> connects, QList<TermConnectInfo> terms)
{
    std::lock_guard<COrderedMutex> lock(m_cautionMutex);
    int mask = 0;
    for (auto it = m_cautionList.begin(); it != m_cautionList.end();) {
        const int kind = it->GetKind();
        if (kind != 0x2f && kind != 0x30 && kind != 0x32 && kind != 0x33) {
            ++it;
            continue;
        }
        QList<int> ports = it->GetPortList();
        for (auto p = ports.begin(); p != ports.end();) {
            // These iterators point into the by-value parameters, so the search works on this
            // call's own lists.
            QList<ConnectInfo>::iterator c;
            QList<TermConnectInfo>::iterator t;
            if (SearchConnectInfo(it->GetMacAddr(), *p, &connects, &c)
                || SearchTermConnectInfo(it->GetMacAddr(), *p, &terms, &t)) {
                ++p;
            } else {
                p = ports.erase(p);
                mask = kNotifyCautionList;
            }
        }
        if (ports.isEmpty()) {
            it = m_cautionList.erase(it);
        } else {
            it->SetPortList(ports);
            ++it;
        }
    }
    return mask;
}
