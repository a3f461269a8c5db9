/*
 * Holds one notification entry as a plain value: its time, kind, device and ports, plus a flag and
 * a second port list for what is renewed. There is no lock here, and the getters return copies, so
 * changing a returned list leaves the entry as it was; changes go through the setters and the add
 * and delete methods. The two port lists follow different rules: one is sorted at each single add,
 * the other keeps arrival order without repeats.
 */
#pragma once

#include "MacPortInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <algorithm>

// One notification entry: a condition present now (a fan stopped, a loop on
// some ports, a device that differs from the snapshot).
class NetworkCautionInfo
{
public:
    NetworkCautionInfo() = default;
    // Both port lists are taken as given, neither sorted nor cleared of repeats. The MACs, the
    // MacPortInfo and the queue number have no setter, so they stay as set here until a whole
    // entry is assigned over this one.
    NetworkCautionInfo(QDateTime dateTime, int kind, QByteArray mac, QByteArray subMac, QList<int> portList,
                       MacPortInfo macPort, bool renewed, QList<int> renewedPortList, int queueNo)
        : m_dateTime(dateTime), m_kind(kind), m_mac(mac), m_subMac(subMac), m_portList(portList),
          m_macPort(macPort), m_renewed(renewed), m_renewedPortList(renewedPortList), m_queueNo(queueNo)
    {
    }

    QDateTime GetDateTime() const { return m_dateTime; }
    void SetDateTime(const QDateTime &dateTime) { m_dateTime = dateTime; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    QByteArray GetMacAddr() const { return m_mac; }
    QByteArray GetSubMacAddr() const { return m_subMac; }
    QList<int> GetPortList() const { return m_portList; }
    // Stores the list unsorted, so the ascending order of the field rests on the caller passing
    // sorted ports.
    void SetPortList(const QList<int> &ports) { m_portList = ports; }
    int GetPortCount() const { return m_portList.size(); }
    bool IsExistPort(int port) const { return m_portList.contains(port); }
    // Sorts after the append, so adding 5 and then 2 leaves 2, 5. A port already listed goes in a
    // second time and GetPortCount counts both; IsExistPort tells beforehand.
    void AddPort(int port)
    {
        m_portList.append(port);
        std::sort(m_portList.begin(), m_portList.end());
    }
    // Takes out repeats of the port as well; a port that is not listed changes nothing.
    void DelPort(int port) { m_portList.removeAll(port); }
    MacPortInfo GetMacPortInfo() const { return m_macPort; }
    bool GetRenewed() const { return m_renewed; }
    void SetRenewed(bool renewed) { m_renewed = renewed; }
    QList<int> GetRenewedPortList() const { return m_renewedPortList; }
    void SetRenewedPortList(const QList<int> &ports) { m_renewedPortList = ports; }
    // Each port once, in the order reported.
    void AddRenewedPort(int port)
    {
        if (!m_renewedPortList.contains(port))
            m_renewedPortList.append(port);
    }
    bool IsExistRenewedPort(int port) const { return m_renewedPortList.contains(port); }
    int GetQueueNo() const { return m_queueNo; }

private:
    QDateTime m_dateTime;
    int m_kind = 0;
    QByteArray m_mac;
    QByteArray m_subMac;
    QList<int> m_portList;   // ascending
    MacPortInfo m_macPort;
    bool m_renewed = false;
    QList<int> m_renewedPortList;
    int m_queueNo = 0;
};
