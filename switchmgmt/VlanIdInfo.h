#pragma once

// One VLAN membership. In a device record the flag is 1 tagged, 0 untagged;
// the facade's VLAN read delivers the opposite sense (0 tagged, 1 the
// untagged access VLAN).
class VlanIdInfo
{
public:
    VlanIdInfo() = default;
    VlanIdInfo(int vlanId, int flag) : m_vlanId(vlanId), m_flag(flag) {}

    int GetVlanId() const { return m_vlanId; }
    int GetFlag() const { return m_flag; }

    bool operator==(const VlanIdInfo &o) const { return m_vlanId == o.m_vlanId && m_flag == o.m_flag; }

private:
    int m_vlanId = -1;
    int m_flag = 0;
};
