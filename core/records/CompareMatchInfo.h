#pragma once

#include <QByteArray>

// Where a device sits compared with the snapshot.
enum ECompareStatus {
    COMPARE_OK = 0,
    COMPARE_PORT_UNMATCH = 1,
    COMPARE_MODEL_UNMATCH = 2,
    COMPARE_UNKNOW = 3,
    COMPARE_LACK = 4,
};

// One entry of the comparison result: a device on a port of a parent, with
// its status and the number of the matching pass that placed it.
class CompareMatchInfo
{
public:
    CompareMatchInfo() = default;
    CompareMatchInfo(const QByteArray &parentMac, int port, const QByteArray &mac, int status)
        : m_parentMac(parentMac), m_port(port), m_mac(mac), m_status(status)
    {
    }

    int GetPass() const { return m_pass; }
    void SetPass(int pass) { m_pass = pass; }
    QByteArray GetParentMacAddr() const { return m_parentMac; }
    // -1 for a device on the wireless side of an access point.
    int GetPort() const { return m_port; }
    QByteArray GetMacAddr() const { return m_mac; }
    int GetStatus() const { return m_status; }

private:
    int m_pass = 0;
    QByteArray m_parentMac;
    int m_port = 0;
    QByteArray m_mac;
    int m_status = COMPARE_OK;
};
