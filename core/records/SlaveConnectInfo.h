#pragma once

#include <QByteArray>

// One switch that answers the network search: how many monitor cycles in a
// row it stayed silent, and whether it answered since the last loss check.
class SlaveConnectInfo
{
public:
    SlaveConnectInfo() = default;
    SlaveConnectInfo(const QByteArray &mac, int lostCnt, bool searchFlg)
        : m_mac(mac), m_lostCnt(lostCnt), m_searchFlg(searchFlg)
    {
    }

    QByteArray GetMacAddr() const { return m_mac; }
    int GetLostCnt() const { return m_lostCnt; }
    void SetLostCnt(int count) { m_lostCnt = count; }
    bool GetSearchFlg() const { return m_searchFlg; }
    void SetSearchFlg(bool answered) { m_searchFlg = answered; }

private:
    QByteArray m_mac;
    int m_lostCnt = 0;
    bool m_searchFlg = false;
};
