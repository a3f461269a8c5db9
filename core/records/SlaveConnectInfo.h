#pragma once

#include <QByteArray>

// One switch that answers the network search: how many monitor cycles in a
// row it stayed silent, whether it answered since the last loss check, and
// how far its address table has been read since it entered the list.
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

    // A terminal is confirmed by the second table pass that sees it, so the
    // switch's end devices are known once two passes were reconciled; until
    // then the switch is one of the parents not read yet. True when this
    // pass made the table known.
    bool NoteTablePass()
    {
        if (m_tablePasses >= kTableKnownPasses)
            return false;
        return ++m_tablePasses == kTableKnownPasses;
    }
    bool IsTableKnown() const { return m_tablePasses >= kTableKnownPasses; }
    // A kind of device whose table is never read: what its answer tells is
    // all there is to know.
    void SetTableKnown() { m_tablePasses = kTableKnownPasses; }

private:
    QByteArray m_mac;
    int m_lostCnt = 0;
    bool m_searchFlg = false;
    static constexpr int kTableKnownPasses = 2;
    int m_tablePasses = 0;
};
