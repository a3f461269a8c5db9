#include "CaptureDeviceMatch.h"

// On Linux the capture library's device name is the interface name itself.
bool FindCaptureDeviceInterface(const QByteArray &deviceName, NetworkInterfaceEntry &entry)
{
    if (deviceName.isEmpty())
        return false;
    for (const NetworkInterfaceEntry &e : ListNetworkInterfaces()) {
        if (e.name == deviceName) {
            entry = e;
            return true;
        }
    }
    return false;
}

bool IsEthernetCaptureDevice(const QByteArray &deviceName)
{
    NetworkInterfaceEntry e;
    return FindCaptureDeviceInterface(deviceName, e) && e.ethernet && e.mac.size() == 6;
}
