/*
 * Stores the part that notification and history entries share and maintains its port list.
 * AddPort() keeps the list ascending, whereas the constructor and SetPortList() take a list as it
 * comes. The constructors are protected, so an entry is created only through a derived class.
 */
#pragma once

#include "MacPortInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <algorithm>

// What a caution and a history entry both hold: when, which kind, the
// devices and the ports it is about.
class NetworkEntryInfo
{
public:
    QDateTime GetDateTime() const { return m_dateTime; }
    void SetDateTime(const QDateTime &dateTime) { m_dateTime = dateTime; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    QByteArray GetMacAddr() const { return m_mac; }
    QByteArray GetSubMacAddr() const { return m_subMac; }
    QList<int> GetPortList() const { return m_portList; }
    // Nothing is sorted here, so pass the ports in ascending order; otherwise they stay unordered
    // until the next AddPort().
    void SetPortList(const QList<int> &ports) { m_portList = ports; }
    // Counts list elements, so a port added twice counts twice.
    int GetPortCount() const { return m_portList.size(); }
    bool IsExistPort(int port) const { return m_portList.contains(port); }
    // Sorting after the append restores the order: adding 2 to {1, 3} gives {1, 3, 2}, then {1, 2,
    // 3}. A port already listed is added again, so ask IsExistPort() first where each may appear
    // once.
    void AddPort(int port)
    {
        m_portList.append(port);
        std::sort(m_portList.begin(), m_portList.end());
    }
    // Removes every occurrence of the port, and does nothing when it is not listed.
    void DelPort(int port) { m_portList.removeAll(port); }
    MacPortInfo GetMacPortInfo() const { return m_macPort; }
    // Has no setter, like the two MACs and the MAC with port: it changes only when a whole entry
    // is assigned.
    int GetQueueNo() const { return m_queueNo; }

protected:
    NetworkEntryInfo() = default;
    NetworkEntryInfo(QDateTime dateTime, int kind, QByteArray mac, QByteArray subMac, QList<int> portList,
                     MacPortInfo macPort, int queueNo)
        : m_dateTime(dateTime), m_kind(kind), m_mac(mac), m_subMac(subMac), m_portList(portList),
          m_macPort(macPort), m_queueNo(queueNo)
    {
    }

private:
    QDateTime m_dateTime;
    int m_kind = 0;
    QByteArray m_mac;
    QByteArray m_subMac;
    QList<int> m_portList;   // ascending; empty in a history entry that ends a condition
    MacPortInfo m_macPort;
    int m_queueNo = 0;
};
