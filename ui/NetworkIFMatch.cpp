#include "NetworkIFMatch.h"

int FindNetworkIF(const QList<NetworkIFInfo> &list, const QString &deviceName, const QByteArray &mac)
{
    if (mac.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).deviceName == deviceName && list.at(i).macAddress == mac)
            return i;
    }
    return -1;
}
