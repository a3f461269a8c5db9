#pragma once

#include <QByteArray>

// One connection: the device with the MAC hangs on the port of the parent
// switch. In the snapshot the port can also be -1, for an end device behind an
// access point (its wireless side).
class ConnectInfo
{
public:
    ConnectInfo() = default;
    ConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac)
        : m_parentMac(parentMac), m_port(port), m_mac(mac)
    {
    }

    QByteArray GetParentMacAddr() const { return m_parentMac; }
    // The same without a copy, for walks over a whole snapshot.
    const QByteArray &ParentMacAddrRef() const { return m_parentMac; }
    int GetPort() const { return m_port; }
    QByteArray GetMacAddr() const { return m_mac; }
    void SetPort(int port) { m_port = port; }
    void SetMacAddr(const QByteArray &mac) { m_mac = mac; }

    bool operator==(const ConnectInfo &other) const
    {
        return m_parentMac == other.m_parentMac && m_port == other.m_port && m_mac == other.m_mac;
    }
    bool operator!=(const ConnectInfo &other) const { return !(*this == other); }

private:
    QByteArray m_parentMac;
    int m_port = 0;
    QByteArray m_mac;
};
