/*
 * Finds an adapter's index by searching from the front, so the first match wins.
 */
#include "NetworkIFMatch.h"

int FindNetworkIF(const QList<NetworkIFInfo> &list, const QString &deviceName, const QByteArray &mac)
{
    // Without this, an empty MAC would match an adapter that has none, by its name alone.
    if (mac.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).deviceName == deviceName && list.at(i).macAddress == mac)
            return i;
    }
    return -1;
}

int FindSavedNetworkIF(const QList<NetworkIFInfo> &list, const QString &savedName, const QByteArray &savedMac)
{
    // A saved name that is no longer listed gives -1; the MAC alone is not tried then.
    if (!savedName.isEmpty())
        return FindNetworkIF(list, savedName, savedMac);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).macAddress == savedMac)
            return i;
    }
    return -1;
}
