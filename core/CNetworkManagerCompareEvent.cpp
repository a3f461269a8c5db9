// The notifications and history made from a comparison result: a device on
// another port (0x18), a port with another device (0x19), a device the
// snapshot does not know (0x1a), a snapshot device that is missing (0x1b), and
// a switch that matches the snapshot again (0x17).

#include "CNetworkManager.h"

#include "CSnapshot.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <QDateTime>

#include <mutex>

namespace {

enum ECompareEventCode {
    kEventSnapMatchAgain = 0x17,
    kEventSnapPortUnmatch = 0x18,
    kEventSnapModelUnmatch = 0x19,
    kEventSnapUnknown = 0x1a,
    kEventSnapLack = 0x1b,
};

bool IsCompareCautionCode(int code)
{
    return code >= kEventSnapPortUnmatch && code <= kEventSnapLack;
}

CSnapshot *WindowSnapshot()
{
    IMainWindow *window = IMainWindow::GetMainWindow();
    return window ? window->GetSnapshot() : nullptr;
}

// The same difference: code, switch, device, port and the snapshot's place.
bool SameDifference(const NetworkCautionInfo &c, int code, const QByteArray &parentMac, const QByteArray &mac,
                    const QList<int> &ports, const MacPortInfo &pair)
{
    return c.GetKind() == code && c.GetMacAddr() == parentMac && c.GetSubMacAddr() == mac
           && c.GetPortList() == ports && c.GetMacPortInfo().GetMacAddr() == pair.GetMacAddr()
           && c.GetMacPortInfo().GetPort() == pair.GetPort();
}

bool HasDifference(const QList<NetworkCautionInfo> &list, int code, const QByteArray &parentMac,
                   const QByteArray &mac, const QList<int> &ports, const MacPortInfo &pair)
{
    for (const NetworkCautionInfo &c : list) {
        if (SameDifference(c, code, parentMac, mac, ports, pair))
            return true;
    }
    return false;
}

} // namespace

int CNetworkManager::UpdateNetworkEventInfo(QList<CompareMatchInfo> list)
{
    QList<NetworkCautionInfo> removed;
    int mask = DeleteNetworkCautionInfoListSnapEvent(&removed);
    const QByteArray pcMac = GetNetworkIFMacAddress();
    CSnapshot *snapshot = WindowSnapshot();

    std::lock_guard<COrderedMutex> cautionLock(m_cautionMutex);
    std::lock_guard<COrderedMutex> eventLock(m_eventMutex);
    for (const CompareMatchInfo &e : qAsConst(list)) {
        // The PC is the root of the tree, never a difference.
        if (e.GetMacAddr() == pcMac)
            continue;
        switch (e.GetStatus()) {
        case COMPARE_PORT_UNMATCH: {
            QByteArray pairMac;
            int pairPort = 0;
            if (snapshot)
                snapshot->GetConnectPortInSnapshot(list, e.GetParentMacAddr(), e.GetMacAddr(), pairMac, pairPort);
            mask |= RegistCompareMismatch(e, kEventSnapPortUnmatch, MacPortInfo(pairMac, pairPort), removed);
            break;
        }
        case COMPARE_MODEL_UNMATCH:
            mask |= RegistCompareMismatch(e, kEventSnapModelUnmatch, MacPortInfo(e.GetMacAddr(), e.GetPort()),
                                          removed);
            break;
        case COMPARE_LACK:
            mask |= RegistCompareMismatch(e, kEventSnapLack, MacPortInfo(e.GetMacAddr(), e.GetPort()), removed);
            break;
        case COMPARE_UNKNOW:
            mask |= RegistCompareNewDevice(e, list, removed);
            break;
        default:
            break;
        }
    }

    // A switch whose comparison cautions all stayed away this time matches
    // the snapshot again.
    QList<QByteArray> done;
    for (const NetworkCautionInfo &d : qAsConst(removed)) {
        if (done.contains(d.GetMacAddr()))
            continue;
        done.append(d.GetMacAddr());
        bool stillDiffers = false;
        for (const NetworkCautionInfo &c : qAsConst(m_cautionList)) {
            if (IsCompareCautionCode(c.GetKind()) && c.GetMacAddr() == d.GetMacAddr()) {
                stillDiffers = true;
                break;
            }
        }
        if (stillDiffers)
            continue;
        const QList<int> ports = d.GetPortList();
        AddNetworkEventInfoList(m_eventList,
                                NetworkEventInfo(QDateTime::currentDateTime(), kEventSnapMatchAgain, d.GetMacAddr(),
                                                 d.GetMacAddr(), ports, MacPortInfo(d.GetMacAddr(), ports.value(0)),
                                                 0, QString()));
        mask |= kNotifyEventList;
    }
    return mask;
}

int CNetworkManager::RegistCompareMismatch(const CompareMatchInfo &entry, int code, const MacPortInfo &pair,
                                           const QList<NetworkCautionInfo> &previous)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QList<int> ports{entry.GetPort()};
    // The notification is rebuilt at every comparison, but the history tells
    // what happened: a difference that was already there (or is listed twice
    // in one result) gets no further entry, else an unchanged difference
    // would push the real history out of the capped list within minutes.
    const bool known = HasDifference(previous, code, entry.GetParentMacAddr(), entry.GetMacAddr(), ports, pair)
                       || HasDifference(m_cautionList, code, entry.GetParentMacAddr(), entry.GetMacAddr(), ports, pair);
    AddNetworkCautionInfoList(m_cautionList, NetworkCautionInfo(now, code, entry.GetParentMacAddr(),
                                                                entry.GetMacAddr(), ports, pair, true, QList<int>(), 0));
    if (known)
        return kNotifyCautionList;
    AddNetworkEventInfoList(m_eventList, NetworkEventInfo(now, code, entry.GetParentMacAddr(), entry.GetMacAddr(),
                                                          ports, pair, 0, QString()));
    return kNotifyCautionList | kNotifyEventList;
}

int CNetworkManager::RegistCompareNewDevice(const CompareMatchInfo &entry, const QList<CompareMatchInfo> &list,
                                            const QList<NetworkCautionInfo> &previous)
{
    // Two new switches that see each other both come out as new; only one of
    // them is reported.
    const CompareMatchInfo *mirror = nullptr;
    for (const CompareMatchInfo &m : list) {
        if (m.GetStatus() == COMPARE_UNKNOW && m.GetMacAddr() == entry.GetParentMacAddr()
            && m.GetParentMacAddr() == entry.GetMacAddr()) {
            mirror = &m;
            break;
        }
    }
    bool regist = true;
    if (mirror) {
        CSnapshot *snapshot = WindowSnapshot();
        const QList<ConnectInfo> snapList = snapshot ? snapshot->GetSnapConnectInfoList() : QList<ConnectInfo>();
        int pos = 0;
        if (CSnapshot::SearchSnapConnectInfoByParent(entry.GetParentMacAddr(), snapList, pos))
            regist = true;
        else if (CSnapshot::SearchSnapConnectInfoByParent(mirror->GetParentMacAddr(), snapList, pos))
            regist = false;
        else
            regist = qstrcmp(entry.GetParentMacAddr(), mirror->GetParentMacAddr()) < 0;
    }
    if (!regist)
        return 0;
    return RegistCompareMismatch(entry, kEventSnapUnknown, MacPortInfo(entry.GetMacAddr(), entry.GetPort()), previous);
}
