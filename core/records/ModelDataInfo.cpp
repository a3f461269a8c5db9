/*
 * Searches a device's port and VLAN lists from the front for a port number and returns a list
 * index, not the port number.
 */
#include "ModelDataInfo.h"

int ModelDataInfo::FindPortInfo(int portNo) const
{
    for (int i = 0; i < m_portList.size(); ++i) {
        if (m_portList.at(i).GetPortNo() == portNo)
            return i;
    }
    // Test for this before calling PortInfoAt(), which does no range check of its own.
    return -1;
}

// Here -1 can also be a valid argument, since an access point's own VLAN entry carries port -1; as
// a result it still means not found.
int ModelDataInfo::FindVlanInfo(int portNo) const
{
    for (int i = 0; i < m_vlanList.size(); ++i) {
        if (m_vlanList.at(i).GetPortNo() == portNo)
            return i;
    }
    return -1;
}
