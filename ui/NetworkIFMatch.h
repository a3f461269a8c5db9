#pragma once

#include "NetworkIFInfo.h"

#include <QList>

// The index in `list` of the adapter with this capture device name and this
// MAC, or -1. VLAN sub-interfaces, bridges and bonds carry their parent's
// MAC, so the MAC alone does not say which interface was chosen.
int FindNetworkIF(const QList<NetworkIFInfo> &list, const QString &deviceName, const QByteArray &mac);

// The saved adapter at start-up: by name and MAC; a settings file written
// before the name was saved holds the MAC only, which picks the first adapter
// that has it, as it always did.
int FindSavedNetworkIF(const QList<NetworkIFInfo> &list, const QString &savedName, const QByteArray &savedMac);
