#pragma once

#include <QByteArray>

// A MAC with a port: the device and port of the first report of a
// notification or history entry.
class MacPortInfo
{
public:
    MacPortInfo() = default;
    MacPortInfo(const QByteArray &mac, int port) : m_mac(mac), m_port(port) {}

    QByteArray GetMacAddr() const { return m_mac; }
    int GetPort() const { return m_port; }
    void SetMacAddr(const QByteArray &mac) { m_mac = mac; }
    void SetPort(int port) { m_port = port; }

private:
    QByteArray m_mac;
    int m_port = 0;
};
