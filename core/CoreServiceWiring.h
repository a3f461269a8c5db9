#pragma once

#include "CNetworkManager.h"
#include "CSnapshot.h"

// How the monitoring objects reach each other: the network manager's and the
// snapshot's operations on the model store, and the snapshot's on the
// manager. Every operation looks its object up through the window seam at
// each call, so one that is gone (or a window that is gone) is skipped
// instead of called; the window and the tests wire the same set.
CNetworkManager::ModelServices StoreModelServices();
CNetworkManager::EventModelServices StoreEventModelServices();
CSnapshot::Services SnapshotServices();

// Gives `manager` and `snapshot` the full set above and the manager its job
// factories; once, before any of their threads starts.
void WireCoreServices(CNetworkManager &manager, CSnapshot &snapshot);
