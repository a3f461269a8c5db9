#pragma once

#include "NetworkInterfaceList.h"

#include <QByteArray>

// The capture library names its devices differently per system (an interface
// name here, a driver path with a GUID elsewhere), and each system has its
// own ways to tune a capture socket. These helpers keep that knowledge in one
// place.

// Finds the interface behind a capture device name; false when there is none
// (pseudo devices such as "any", "nflog" or "usbmon1").
bool FindCaptureDeviceInterface(const QByteArray &deviceName, NetworkInterfaceEntry &entry);

// True for a capture device that carries Ethernet frames of a real adapter:
// the management protocol runs only on those.
bool IsEthernetCaptureDevice(const QByteArray &deviceName);

// Asks the kernel to keep the frames this machine sends out of the capture
// socket's ring (the capture library would drop them itself, but only after
// each had been copied in and had woken the reader). Best effort: false when
// the system has no such option.
bool IgnoreOutgoingFrames(int captureFd);
