/*
 * Matches a capture device to an interface by exact, case-sensitive name, builds the Ethernet test
 * on that lookup, and sets a packet option on a socket the caller owns.
 */
#include "CaptureDeviceMatch.h"

#include <linux/if_packet.h>
#include <sys/socket.h>

// On Linux the capture library's device name is the interface name itself.
bool FindCaptureDeviceInterface(const QByteArray &deviceName, NetworkInterfaceEntry &entry)
{
    if (deviceName.isEmpty())
        return false;
    for (const NetworkInterfaceEntry &e : ListNetworkInterfaces()) {
        if (e.name == deviceName) {
            // Written only on a match, so a failed lookup leaves the caller's entry unchanged.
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

bool IgnoreOutgoingFrames(int captureFd)
{
    const int one = 1;
    return setsockopt(captureFd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one) == 0;
}
