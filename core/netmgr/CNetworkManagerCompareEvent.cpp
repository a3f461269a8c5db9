// The notifications and history made from a comparison result: a device on
// another port (EventSnapPortUnmatch), a port with another device
// (EventSnapModelUnmatch), a device the snapshot does not know
// (EventSnapUnknown), a snapshot device that is missing (EventSnapLack), and a
// switch that matches the snapshot again (EventSnapMatchAgain).

#include "CNetworkManager.h"

#include "CSnapshot.h"
#include "EventCode.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <mutex>

namespace {

bool IsCompareCautionCode(int code)
{
    return code >= EventSnapPortUnmatch && code <= EventSnapLack;
}

CSnapshot *WindowSnapshot()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetSnapshot() : nullptr;
}

void AppendMac(QByteArray &key, const QByteArray &mac)
{
    key.append(char(mac.size() & 0xff));
    key.append(mac);
}

void AppendInt(QByteArray &key, int value)
{
    key.append(reinterpret_cast<const char *>(&value), int(sizeof value));
}

// What makes two differences the same: code, switch, device, port list and
// the snapshot's place.
QByteArray DifferenceKey(int code, const QByteArray &parentMac, const QByteArray &mac, const QList<int> &ports,
                         const MacPortInfo &pair)
{
    QByteArray key;
    AppendInt(key, code);
    AppendMac(key, parentMac);
    AppendMac(key, mac);
    AppendInt(key, ports.size());
    for (int port : ports)
        AppendInt(key, port);
    AppendMac(key, pair.GetMacAddr());
    AppendInt(key, pair.GetPort());
    return key;
}

QByteArray DifferenceKey(const NetworkCautionInfo &c)
{
    return DifferenceKey(c.GetKind(), c.GetMacAddr(), c.GetSubMacAddr(), c.GetPortList(), c.GetMacPortInfo());
}

QByteArray PairKey(const QByteArray &a, const QByteArray &b)
{
    QByteArray key;
    AppendMac(key, a);
    AppendMac(key, b);
    return key;
}

} // namespace

struct CNetworkManager::CompareDifferences
{
    QSet<QByteArray> previous;
    // Keys of the comparison cautions in the caution list, counted.
    QHash<QByteArray, int> listed;
    // The snapshot's first place of each (switch, device).
    QHash<QByteArray, MacPortInfo> snapPlaces;
    // The first new-device entry of each (switch, device).
    QHash<QByteArray, const CompareMatchInfo *> newDevices;
};

int CNetworkManager::UpdateNetworkEventInfo(QList<CompareMatchInfo> list, const UnreadParents &unread)
{
    QList<NetworkCautionInfo> removed;
    int mask = DeleteNetworkCautionInfoListSnapEvent(&removed);
    const QByteArray pcMac = GetNetworkIFMacAddress();
    CSnapshot *snapshot = WindowSnapshot();

    CompareDifferences known;
    known.previous.reserve(removed.size());
    for (const NetworkCautionInfo &c : qAsConst(removed))
        known.previous.insert(DifferenceKey(c));
    bool moved = false;
    for (const CompareMatchInfo &m : qAsConst(list)) {
        moved = moved || m.GetStatus() == COMPARE_PORT_UNMATCH;
        if (m.GetStatus() != COMPARE_UNKNOW)
            continue;
        const QByteArray key = PairKey(m.GetParentMacAddr(), m.GetMacAddr());
        if (!known.newDevices.contains(key))
            known.newDevices.insert(key, &m);
    }
    // What GetConnectPortInSnapshot gives for a moved device, read once.
    if (snapshot && moved) {
        const QList<ConnectInfo> snapList = snapshot->GetSnapConnectInfoList();
        for (int i = snapList.size() - 1; i >= 0; --i) {
            const ConnectInfo &c = snapList.at(i);
            known.snapPlaces.insert(PairKey(c.GetParentMacAddr(), c.GetMacAddr()),
                                    MacPortInfo(c.GetMacAddr(), c.GetPort()));
        }
    }

    std::lock_guard<COrderedMutex> cautionLock(m_cautionMutex);
    std::lock_guard<COrderedMutex> eventLock(m_eventMutex);
    for (const NetworkCautionInfo &c : qAsConst(m_cautionList)) {
        if (IsCompareCautionCode(c.GetKind()))
            ++known.listed[DifferenceKey(c)];
    }
    for (const CompareMatchInfo &e : qAsConst(list)) {
        // The PC is the root of the tree, never a difference.
        if (e.GetMacAddr() == pcMac)
            continue;
        switch (e.GetStatus()) {
        case COMPARE_PORT_UNMATCH: {
            const MacPortInfo pair = known.snapPlaces.value(PairKey(e.GetParentMacAddr(), e.GetMacAddr()),
                                                            MacPortInfo(QByteArray(), 0));
            mask |= RegistCompareMismatch(e, EventSnapPortUnmatch, pair, known);
            break;
        }
        case COMPARE_MODEL_UNMATCH:
            mask |= RegistCompareMismatch(e, EventSnapModelUnmatch, MacPortInfo(e.GetMacAddr(), e.GetPort()),
                                          known);
            break;
        case COMPARE_LACK:
            mask |= RegistCompareMismatch(e, EventSnapLack, MacPortInfo(e.GetMacAddr(), e.GetPort()), known);
            break;
        case COMPARE_UNKNOW:
            mask |= RegistCompareNewDevice(e, known);
            break;
        default:
            break;
        }
    }

    // An unread parent's cautions tell what was last known of it (a switch
    // that answers again after its loss): they stay until its read says
    // otherwise, and so it does not match again before that.
    for (const NetworkCautionInfo &c : qAsConst(removed)) {
        if (unread.NotCompared(c.GetMacAddr()))
            AddNetworkCautionInfoList(m_cautionList, c);
    }

    // A switch whose comparison cautions all stayed away this time matches
    // the snapshot again.
    QSet<QByteArray> differing;
    for (const NetworkCautionInfo &c : qAsConst(m_cautionList)) {
        if (IsCompareCautionCode(c.GetKind()))
            differing.insert(c.GetMacAddr());
    }
    QSet<QByteArray> done;
    for (const NetworkCautionInfo &d : qAsConst(removed)) {
        if (done.contains(d.GetMacAddr()))
            continue;
        done.insert(d.GetMacAddr());
        if (differing.contains(d.GetMacAddr()))
            continue;
        const QList<int> ports = d.GetPortList();
        AddNetworkEventInfoList(m_eventList,
                                NetworkEventInfo(QDateTime::currentDateTime(), EventSnapMatchAgain, d.GetMacAddr(),
                                                 d.GetMacAddr(), ports, MacPortInfo(d.GetMacAddr(), ports.value(0)),
                                                 0, QString()));
        mask |= kNotifyEventList;
    }
    return mask;
}

int CNetworkManager::RegistCompareMismatch(const CompareMatchInfo &entry, int code, const MacPortInfo &pair,
                                           CompareDifferences &known)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QList<int> ports{entry.GetPort()};
    // The notification is rebuilt at every comparison, but the history tells
    // what happened: a difference that was already there (or is listed twice
    // in one result) gets no further entry, else an unchanged difference
    // would push the real history out of the capped list within minutes.
    const QByteArray key = DifferenceKey(code, entry.GetParentMacAddr(), entry.GetMacAddr(), ports, pair);
    const bool seen = known.previous.contains(key) || known.listed.contains(key);
    // The capped append drops the oldest entries; their keys go with them.
    for (int i = 0; i <= m_cautionList.size() - kMaxNotifyEntries && i < m_cautionList.size(); ++i) {
        const NetworkCautionInfo &dropped = m_cautionList.at(i);
        if (!IsCompareCautionCode(dropped.GetKind()))
            continue;
        auto it = known.listed.find(DifferenceKey(dropped));
        if (it != known.listed.end() && --*it <= 0)
            known.listed.erase(it);
    }
    AddNetworkCautionInfoList(m_cautionList, NetworkCautionInfo(now, code, entry.GetParentMacAddr(),
                                                                entry.GetMacAddr(), ports, pair, true, QList<int>(), 0));
    ++known.listed[key];
    if (seen)
        return kNotifyCautionList;
    AddNetworkEventInfoList(m_eventList, NetworkEventInfo(now, code, entry.GetParentMacAddr(), entry.GetMacAddr(),
                                                          ports, pair, 0, QString()));
    return kNotifyCautionList | kNotifyEventList;
}

int CNetworkManager::RegistCompareNewDevice(const CompareMatchInfo &entry, CompareDifferences &known)
{
    // Two new switches that see each other both come out as new; only one of
    // them is reported.
    const CompareMatchInfo *mirror = known.newDevices.value(PairKey(entry.GetMacAddr(), entry.GetParentMacAddr()));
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
    return RegistCompareMismatch(entry, EventSnapUnknown, MacPortInfo(entry.GetMacAddr(), entry.GetPort()), known);
}
