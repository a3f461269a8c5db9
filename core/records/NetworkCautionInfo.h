#pragma once

#include "NetworkEntryInfo.h"

// One notification entry: a condition present now (a fan stopped, a loop on
// some ports, a device that differs from the snapshot).
class NetworkCautionInfo : public NetworkEntryInfo
{
public:
    NetworkCautionInfo() = default;
    NetworkCautionInfo(QDateTime dateTime, int kind, QByteArray mac, QByteArray subMac, QList<int> portList,
                       MacPortInfo macPort, bool renewed, QList<int> renewedPortList, int queueNo)
        : NetworkEntryInfo(dateTime, kind, mac, subMac, portList, macPort, queueNo), m_renewed(renewed),
          m_renewedPortList(renewedPortList)
    {
    }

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

private:
    bool m_renewed = false;
    QList<int> m_renewedPortList;
};
