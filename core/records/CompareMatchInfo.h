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

// The matching pass that placed a comparison entry, numbered in the order
// the passes run; the number is what an entry carries and the dump prints.
enum class ComparePass : int {
    None = 0,   // no snapshot: no pass decides
    Root = 1,
    WirelessAp = 2,
    Match = 3,
    PortUnmatch = 4,
    ModelUnmatch = 5,
    Unknown = 6,   // the first pass whose decision looks beyond the entry's parent
    Lack = 7,
    RestLive = 8,
    RestSnapshot = 9,
    // The live entries of a parent not read yet are taken as they are, as
    // the wireless side of an access point is, and carry that pass's number.
    Unread = WirelessAp,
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
    void SetPass(ComparePass pass) { m_pass = int(pass); }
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
