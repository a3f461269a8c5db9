// The caution list and the event list: capped appends, registrations and
// removals. Each operation holds the mutex of the one list it changes for its
// whole run and calls nothing outside this class while holding it.

#include "CNetworkManager.h"

#include "EventCode.h"

#include <QDateTime>

#include <mutex>

namespace {

using Lock = std::lock_guard<COrderedMutex>;

// The MAC is passed twice and the port goes into both port lists, so a new caution starts out with
// exactly one port. The time is taken here, at registration.
NetworkCautionInfo NewCaution(const QByteArray &mac, int code, int port, int queueNo)
{
    return NetworkCautionInfo(QDateTime::currentDateTime(), code, mac, mac, QList<int>{port}, MacPortInfo(mac, port),
                              true, QList<int>{port}, queueNo);
}

NetworkEventInfo NewEvent(const QByteArray &mac, int code, int port, int queueNo)
{
    return NetworkEventInfo(QDateTime::currentDateTime(), code, mac, mac, QList<int>{port}, MacPortInfo(mac, port),
                            queueNo, QString());
}

// High and at-the-limit send load: one caution per port and queue.
bool IsSendLoadCode(int code)
{
    // A code that the table doesn't know gives a null row and counts as not send load, so callers
    // can pass codes unchecked.
    const EventCodeInfo *row = FindEventCode(code);
    return row && row->handling == EventTakesQosSendLoad;
}

bool IsSnapshotCompareCode(int code)
{
    const EventCodeInfo *row = FindEventCode(code);
    return row && row->producer == EventFromComparison;
}

// The first caution of (MAC, code) whose port list holds the port.
QList<NetworkCautionInfo>::iterator FindCautionWithPort(QList<NetworkCautionInfo> &list, const QByteArray &mac,
                                                        int code, int port)
{
    // Matching on the port as well matters where one MAC and code own several entries, one per
    // port. The iterator is good only while the caller holds the caution mutex and leaves the list
    // unchanged.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->GetMacAddr() == mac && it->GetKind() == code && it->IsExistPort(port))
            return it;
    }
    return list.end();
}

} // namespace

// Drops entries from the front until there is room, so the list never ends up longer than
// kMaxNotifyEntries. It takes no lock: the callers here already hold the mutex of the list. The
// entry comes by value, so dropping elements can't destroy what is about to be appended.
int CNetworkManager::AddNetworkCautionInfoList(QList<NetworkCautionInfo> &list, NetworkCautionInfo entry)
{
    while (list.size() >= kMaxNotifyEntries)
        list.removeFirst();
    list.append(entry);
    return 0;
}

int CNetworkManager::AddNetworkEventInfoList(QList<NetworkEventInfo> &list, NetworkEventInfo entry)
{
    while (list.size() >= kMaxNotifyEntries)
        list.removeFirst();
    list.append(entry);
    return 0;
}

// Keeps one caution per MAC and code and collects the ports in it: reports for port 3 and then
// port 5 leave a single entry holding both. The return value is the mask of lists that changed, 0
// when nothing needs announcing.
int CNetworkManager::RegistNetworkCautionInfoListCmn(QByteArray mac, int code, int port, int queueNo)
{
    Lock lock(m_cautionMutex);
    QList<NetworkCautionInfo>::iterator it;
    if (!SearchNetworkCautionInfo(mac, code, &m_cautionList, &it)) {
        AddNetworkCautionInfoList(m_cautionList, NewCaution(mac, code, port, queueNo));
        return kNotifyCautionList;
    }
    // Only the loop check asks which ports were reported again.
    if (it->IsExistPort(port)) {
        // A repeated report only marks the entry as renewed; its time and its place in the list
        // stay as they were.
        it->SetRenewed(true);
        if (code == EventLoop)
            it->AddRenewedPort(port);
        return 0;
    }
    // The copy must be made before the erase, which invalidates the iterator.
    NetworkCautionInfo grown = *it;
    grown.AddPort(port);
    grown.SetDateTime(QDateTime::currentDateTime());
    grown.SetRenewed(true);
    if (code == EventLoop)
        grown.AddRenewedPort(port);
    // Erasing before appending keeps a full list from losing an unrelated entry: the size falls to
    // one below the cap, so the append evicts nothing. The grown caution moves to the end as the
    // newest.
    m_cautionList.erase(it);
    AddNetworkCautionInfoList(m_cautionList, grown);
    return kNotifyCautionList;
}

// Unlike the variant that collects ports, this one gives each port its own caution: ports 3 and 5
// under one MAC and code make two entries.
int CNetworkManager::RegistNetworkCautionInfoListCmn1Port(QByteArray mac, int code, int port, int queueNo)
{
    Lock lock(m_cautionMutex);
    auto it = FindCautionWithPort(m_cautionList, mac, code, port);
    if (it != m_cautionList.end()) {
        it->SetRenewed(true);
        return 0;
    }
    AddNetworkCautionInfoList(m_cautionList, NewCaution(mac, code, port, queueNo));
    return kNotifyCautionList;
}

int CNetworkManager::RegistNetworkCautionInfoListCmn1PortQueue(QByteArray mac, int code, int port, int queueNo)
{
    Lock lock(m_cautionMutex);
    for (NetworkCautionInfo &c : m_cautionList) {
        // The test accepts either send load code, not just the one reported, so that a change of
        // level finds the existing entry instead of adding a second one for the same port and
        // queue.
        if (!IsSendLoadCode(c.GetKind()) || c.GetMacAddr() != mac || !c.IsExistPort(port) || c.GetQueueNo() != queueNo)
            continue;
        c.SetRenewed(true);
        if (c.GetKind() == code)
            return 0;
        // High and at-the-limit are one condition of the queue: the entry
        // changes its level where it stands.
        c.SetKind(code);
        c.SetDateTime(QDateTime::currentDateTime());
        return kNotifyCautionList;
    }
    AddNetworkCautionInfoList(m_cautionList, NewCaution(mac, code, port, queueNo));
    return kNotifyCautionList;
}

// Events are history, so there is no search for duplicates: the same report twice gives two
// entries.
int CNetworkManager::RegistNetworkEventInfoListCmn(QByteArray mac, int code, int port, int queueNo)
{
    Lock lock(m_eventMutex);
    AddNetworkEventInfoList(m_eventList, NewEvent(mac, code, port, queueNo));
    return kNotifyEventList;
}

int CNetworkManager::RegistNetworkEventInfoListLoopTrap(QByteArray mac, int code, int port)
{
    Lock lock(m_eventMutex);
    QList<NetworkEventInfo>::iterator it;
    if (!SearchNetworkEventInfo(mac, code, &m_eventList, &it)) {
        AddNetworkEventInfoList(m_eventList, NewEvent(mac, code, port, 0));
        return kNotifyEventList;
    }
    // A port already in the entry found adds nothing. Otherwise that entry stays, and a copy with
    // the added port and a new time is appended behind it.
    if (it->IsExistPort(port))
        return 0;
    NetworkEventInfo grown = *it;
    grown.AddPort(port);
    grown.SetDateTime(QDateTime::currentDateTime());
    AddNetworkEventInfoList(m_eventList, grown);
    return kNotifyEventList;
}

// Appends on every call. The entry carries the device name, with a default MacPortInfo and queue
// 0.
int CNetworkManager::RegistNetworkEventInfoListSafemode(QByteArray mac, int code, int port, QString deviceName)
{
    Lock lock(m_eventMutex);
    AddNetworkEventInfoList(m_eventList, NetworkEventInfo(QDateTime::currentDateTime(), code, mac, mac,
                                                          QList<int>{port}, MacPortInfo(), 0, deviceName));
    return kNotifyEventList;
}

int CNetworkManager::DeleteNetworkCautionInfoListCmn(QByteArray mac, int code, int port)
{
    Lock lock(m_cautionMutex);
    auto it = FindCautionWithPort(m_cautionList, mac, code, port);
    if (it == m_cautionList.end())
        return 0;
    // With ports 3 and 5, removing 3 leaves an entry for 5 that gets a new time and moves to the
    // end; removing 5 after that deletes the caution itself.
    if (it->GetPortCount() > 1) {
        NetworkCautionInfo shrunk = *it;
        shrunk.DelPort(port);
        shrunk.SetDateTime(QDateTime::currentDateTime());
        m_cautionList.erase(it);
        AddNetworkCautionInfoList(m_cautionList, shrunk);
    } else {
        m_cautionList.erase(it);
    }
    return kNotifyCautionList;
}

// Takes no code, because either send load level is cleared for the port and queue.
int CNetworkManager::DeleteNetworkCautionInfoListCmn1Port1Queue(QByteArray mac, int port, int queueNo)
{
    Lock lock(m_cautionMutex);
    int mask = 0;
    for (auto it = m_cautionList.begin(); it != m_cautionList.end();) {
        if (IsSendLoadCode(it->GetKind()) && it->GetMacAddr() == mac && it->IsExistPort(port)
            && it->GetQueueNo() == queueNo) {
            // Erase returns the next element, so the iterator advances only in the other branch;
            // doing both would skip an entry.
            it = m_cautionList.erase(it);
            mask = kNotifyCautionList;
        } else {
            ++it;
        }
    }
    return mask;
}

int CNetworkManager::DeleteNetworkCautionInfoListSnapEvent(QList<NetworkCautionInfo> *removed)
{
    Lock lock(m_cautionMutex);
    int mask = 0;
    for (auto it = m_cautionList.begin(); it != m_cautionList.end();) {
        if (IsSnapshotCompareCode(it->GetKind())) {
            // The caller may pass null if it doesn't need the removed cautions. Copies are
            // appended to whatever the list already holds, and must be taken before the erase.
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

int CNetworkManager::DeleteNetworkEventInfoListLoopTrap(QByteArray mac, int code, int port)
{
    Lock lock(m_eventMutex);
    QList<NetworkEventInfo>::iterator it;
    // The search has to come first: the iterator is usable only once it has succeeded.
    if (!SearchNetworkEventInfo(mac, code, &m_eventList, &it) || !it->IsExistPort(port))
        return 0;
    NetworkEventInfo shrunk = *it;
    shrunk.DelPort(port);
    shrunk.SetDateTime(QDateTime::currentDateTime());
    // The removal is itself recorded as history: the earlier entry stays and the list gains one
    // without the port.
    AddNetworkEventInfoList(m_eventList, shrunk);
    return kNotifyEventList;
}

int CNetworkManager::DeleteAllNetworkEventInfo()
{
    Lock lock(m_eventMutex);
    m_eventList.clear();
    return 0;
}

// The table row of the code decides what is removed. An unknown code changes nothing and returns
// 0. No lock is taken here, since the methods called lock for themselves.
int CNetworkManager::DeleteEventInfo(QByteArray mac, int code, int port)
{
    const EventCodeInfo *row = FindEventCode(code);
    if (!row)
        return 0;
    // The two removals run one after the other, each under its own mutex.
    switch (row->deletion) {
    case EventDeletion::None:
        return 0;
    case EventDeletion::Caution:
        return DeleteNetworkCautionInfoListCmn(mac, code, port);
    case EventDeletion::CautionAndPortHistory: {
        const int mask = DeleteNetworkCautionInfoListCmn(mac, code, port);
        // The masks are combined with OR, so a change in either list is reported even if the other
        // had no match.
        return mask | DeleteNetworkEventInfoListLoopTrap(mac, code, port);
    }
    case EventDeletion::CautionThenEndHistory: {
        // The return of the master route is history also when no caution
        // was found for it.
        const int mask = DeleteNetworkCautionInfoListCmn(mac, code, port);
        const EEventCode end = FindEndingEventCode(code);
        // Without an ending code only the caution's mask is returned. With one, the event is
        // appended for queue 0 and its bit is always set.
        return end == EventNone ? mask : mask | RegistNetworkEventInfoListCmn(mac, end, port, 0);
    }
    }
    return 0;
}
