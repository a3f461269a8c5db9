#pragma once

#include <QByteArray>

// One end device learned on a port of a switch or access point. The
// recognition count is 0 after the first pass that saw it and 1 once a second
// pass confirmed it; only confirmed terminals count for the tree.
class TermConnectInfo
{
public:
    TermConnectInfo() = default;
    TermConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac, int recognitionCnt)
        : m_parentMac(parentMac), m_port(port), m_mac(mac), m_recognitionCnt(recognitionCnt)
    {
    }

    QByteArray GetParentMacAddr() const { return m_parentMac; }
    // -1 for a terminal on the wireless side of an access point.
    int GetPort() const { return m_port; }
    QByteArray GetMacAddr() const { return m_mac; }
    int GetRecognitionCnt() const { return m_recognitionCnt; }
    void SetPort(int port) { m_port = port; }
    void SetMacAddr(const QByteArray &mac) { m_mac = mac; }
    void SetRecognitionCnt(int count) { m_recognitionCnt = count; }

    bool operator==(const TermConnectInfo &other) const
    {
        return m_parentMac == other.m_parentMac && m_port == other.m_port && m_mac == other.m_mac
            && m_recognitionCnt == other.m_recognitionCnt;
    }

private:
    QByteArray m_parentMac;
    int m_port = 0;
    QByteArray m_mac;
    int m_recognitionCnt = 0;
};
