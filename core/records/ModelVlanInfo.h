#pragma once

#include "VlanIdInfo.h"

#include <QList>

// The VLAN membership of one port; port -1 is an access point's own entry.
class ModelVlanInfo
{
public:
    ModelVlanInfo() = default;
    ModelVlanInfo(int portNo, const QList<VlanIdInfo> &vlans) : m_portNo(portNo), m_vlanList(vlans) {}

    int GetPortNo() const { return m_portNo; }
    int SetPortNo(int portNo) { m_portNo = portNo; return 0; }
    QList<VlanIdInfo> GetVlanIdList() const { return m_vlanList; }

private:
    int m_portNo = 0;
    QList<VlanIdInfo> m_vlanList;
};
