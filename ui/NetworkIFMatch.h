#pragma once

#include "NetworkIFInfo.h"

#include <QList>

// The index in `list` of the adapter with this capture device name and this
// MAC, or -1. VLAN sub-interfaces, bridges and bonds carry their parent's
// MAC, so the MAC alone does not say which interface was chosen.
int FindNetworkIF(const QList<NetworkIFInfo> &list, const QString &deviceName, const QByteArray &mac);
