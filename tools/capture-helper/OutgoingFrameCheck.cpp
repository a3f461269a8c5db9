/*
 * Compares a frame's length, destination, EtherType and source address with what may go out,
 * asking the kernel for the adapter's current address through a datagram socket kept open for that
 * query alone.
 */
#include "OutgoingFrameCheck.h"

#include "CaptureHelperWire.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

OutgoingFrameCheck::OutgoingFrameCheck(const std::string &adapter)
    : m_adapter(adapter), m_queryFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
{
}

OutgoingFrameCheck::~OutgoingFrameCheck()
{
    if (m_queryFd >= 0)
        close(m_queryFd);
}

bool OutgoingFrameCheck::CurrentMac(unsigned char *mac) const
{
    // Without the query socket no address can be read, so every frame is refused.
    if (m_queryFd < 0)
        return false;
    struct ifreq request = {};
    // The zeroed request and the one byte held back keep the name null-terminated.
    std::strncpy(request.ifr_name, m_adapter.c_str(), IFNAMSIZ - 1);
    if (ioctl(m_queryFd, SIOCGIFHWADDR, &request) != 0 || request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return false;
    std::memcpy(mac, request.ifr_hwaddr.sa_data, 6);
    return true;
}

bool OutgoingFrameCheck::Allows(const unsigned char *frame, long length) const
{
    using namespace CaptureHelperWire;
    if (!frame || length < HeaderLength || length > MaxFrame)
        return false;
    if (std::memcmp(frame, Destination, sizeof Destination) != 0 || frame[12] != EtherType0
        || frame[13] != EtherType1)
        return false;
    unsigned char mac[6];
    // Bytes 6 to 11 hold the source address; the ioctl comes last, so frames failing the cheaper
    // tests never cost one.
    return CurrentMac(mac) && std::memcmp(frame + 6, mac, 6) == 0;
}
