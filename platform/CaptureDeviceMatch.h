#pragma once

#include "NetworkInterfaceList.h"

#include <QByteArray>

// The capture library names its devices differently per system (an interface
// name here, a driver path with a GUID elsewhere). These helpers keep that
// knowledge in one place.

// Finds the interface behind a capture device name; false when there is none
// (pseudo devices such as "any", "nflog" or "usbmon1").
bool FindCaptureDeviceInterface(const QByteArray &deviceName, NetworkInterfaceEntry &entry);

// True for a capture device that carries Ethernet frames of a real adapter:
// the management protocol runs only on those.
bool IsEthernetCaptureDevice(const QByteArray &deviceName);
