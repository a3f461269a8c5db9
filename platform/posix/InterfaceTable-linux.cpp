/*
 * Builds a flat array describing the host's network interfaces from getifaddrs, sysfs and the
 * kernel's route file. tess_netif_list first makes one record per link, then adds IPv4 addresses
 * by name, and finally asks the helpers for kind, speed and default gateway. The caller owns the
 * array and gives it back through tess_netif_free. The two path strings are shared by all calls
 * and have no lock.
 */
#include "InterfaceTable.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Tests point these at fixture trees before listing; the program keeps the
// defaults.
std::string g_sysfsRoot = "/sys";
std::string g_routeFile = "/proc/net/route";

constexpr int kArphrdIeee1394 = 24;

std::string NetDir(const char *name)
{
    return g_sysfsRoot + "/class/net/" + name;
}

bool Exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// An open that succeeds is not enough: the result is also false when the read itself fails or the
// file is empty.
bool ReadFirstLine(const std::string &path, std::string *line)
{
    std::ifstream in(path);
    if (!in.is_open())
        return false;
    return static_cast<bool>(std::getline(in, *line));
}

// Compares whole lines, so a longer value with the same beginning does not match. A file that
// cannot be opened counts as no match.
bool UeventSays(const std::string &path, const std::string &entry)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line == entry)
            return true;
    }
    return false;
}

// Entries in class/net are symbolic links, so the real path shows where the device lives:
// /sys/class/net/br0 may resolve to /sys/devices/virtual/net/br0. The root is resolved as well, or
// a root reached through a link would never match the prefix. A path that cannot be resolved
// counts as not virtual.
bool UnderVirtualDevices(const char *name)
{
    char root[PATH_MAX];
    char device[PATH_MAX];
    if (!realpath(g_sysfsRoot.c_str(), root) || !realpath(NetDir(name).c_str(), device))
        return false;
    const std::string prefix = std::string(root) + "/devices/virtual/";
    return std::strncmp(device, prefix.c_str(), prefix.size()) == 0;
}

// Default routes of /proc/net/route: the destination, gateway and mask are
// the kernel's 32-bit values printed in hexadecimal, i.e. network-order
// addresses read as host numbers.
bool DefaultGateway(const char *name, uint32_t *gateway)
{
    std::ifstream in(g_routeFile);
    std::string line;
    std::getline(in, line); // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gw, flags, refcnt, use, metric, mask;
        // Lines with fewer than eight columns are skipped, which also ensures the mask was read.
        if (!(fields >> iface >> dest >> gw >> flags >> refcnt >> use >> metric >> mask))
            continue;
        if (iface != name)
            continue;
        const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        const unsigned long destination = std::strtoul(dest.c_str(), nullptr, 16);
        const unsigned long netmask = std::strtoul(mask.c_str(), nullptr, 16);
        const unsigned long rtfUp = 0x1, rtfGateway = 0x2;
        if (destination != 0 || netmask != 0 || (flagBits & (rtfUp | rtfGateway)) != (rtfUp | rtfGateway))
            continue;
        *gateway = uint32_t(std::strtoul(gw.c_str(), nullptr, 16));
        return true;
    }
    return false;
}

// The pointer refers into the vector and is invalid once an element is appended and the storage
// moves.
tess_netif *Find(std::vector<tess_netif> &list, const char *name)
{
    for (tess_netif &entry : list) {
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    }
    return nullptr;
}

} // namespace

extern "C" void tess_netif_set_sysfs_root(const char *path)
{
    g_sysfsRoot = path ? path : "/sys";
}

extern "C" void tess_netif_set_route_file(const char *path)
{
    g_routeFile = path ? path : "/proc/net/route";
}

extern "C" int tess_netif_kind(const char *name, int loopback)
{
    // lo lives under /sys/devices/virtual too; its flag decides first.
    if (loopback)
        return TESS_NETIF_KIND_LOOPBACK;
    // The first matching test decides, so a wireless device below devices/virtual is still
    // reported as wireless.
    const std::string dir = NetDir(name);
    if (Exists(dir + "/wireless") || Exists(dir + "/phy80211"))
        return TESS_NETIF_KIND_WIRELESS;
    std::string type;
    if (ReadFirstLine(dir + "/type", &type) && std::atoi(type.c_str()) == kArphrdIeee1394)
        return TESS_NETIF_KIND_FIREWIRE;
    if (UeventSays(dir + "/uevent", "DEVTYPE=bluetooth"))
        return TESS_NETIF_KIND_BLUETOOTH;
    if (UnderVirtualDevices(name))
        return TESS_NETIF_KIND_VIRTUAL;
    // Also the result when sysfs has nothing on the name, since each failed lookup above simply
    // does not match.
    return TESS_NETIF_KIND_WIRED;
}

extern "C" uint32_t tess_netif_speed(const char *name)
{
    std::string text;
    // Reading speed fails (EINVAL) on links without carrier and on virtual
    // links without a speed; both count as unknown.
    if (!ReadFirstLine(NetDir(name) + "/speed", &text))
        return 0;
    char *end = nullptr;
    const long speed = std::strtol(text.c_str(), &end, 10);
    // Text without leading digits, zero and negative values all give 0, so a speed file holding
    // "-1" reads as unknown.
    if (end == text.c_str() || speed <= 0 || speed > long(UINT32_MAX))
        return 0;
    return uint32_t(speed);
}

extern "C" int tess_netif_list(tess_netif **list, size_t *count)
{
    *list = nullptr;
    *count = 0;
    ifaddrs *addrs = nullptr;
    if (getifaddrs(&addrs) != 0)
        return errno;
    std::vector<tess_netif> found;
    // Link entries (AF_PACKET) come first for every interface, up or down;
    // address entries follow. Collect the links, then fill in addresses.
    for (ifaddrs *a = addrs; a; a = a->ifa_next) {
        // A name already collected is skipped, which keeps one record per interface.
        if (!a->ifa_name || Find(found, a->ifa_name))
            continue;
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET)
            continue;
        tess_netif entry;
        std::memset(&entry, 0, sizeof entry);
        std::snprintf(entry.name, sizeof entry.name, "%s", a->ifa_name);
        const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
        entry.index = unsigned(ll->sll_ifindex);
        // Hardware addresses of another length do not fit the field, so mac stays all zero for
        // them.
        if (ll->sll_halen == 6)
            std::memcpy(entry.mac, ll->sll_addr, 6);
        entry.loopback = (a->ifa_flags & IFF_LOOPBACK) ? 1 : 0;
        entry.multicast = (a->ifa_flags & IFF_MULTICAST) ? 1 : 0;
        // IFF_UP is the administrative setting and IFF_RUNNING the operational state, so an
        // enabled port without a cable normally counts as down.
        entry.up = ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING)) ? 1 : 0;
        found.push_back(entry);
    }
    for (ifaddrs *a = addrs; a; a = a->ifa_next) {
        if (!a->ifa_name || !a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        tess_netif *entry = Find(found, a->ifa_name);
        // Labelled aliases ("eth0:1") have no link entry of their own; the
        // interface's first address is its own.
        if (!entry || entry->has_ipv4)
            continue;
        entry->has_ipv4 = 1;
        entry->ipv4 = reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr;
        // The mask may be absent; netmask then keeps the zero from the initial clearing.
        if (a->ifa_netmask)
            entry->netmask = reinterpret_cast<const sockaddr_in *>(a->ifa_netmask)->sin_addr.s_addr;
    }
    freeifaddrs(addrs);
    for (tess_netif &entry : found) {
        entry.kind = tess_netif_kind(entry.name, entry.loopback);
        // The speed file is read only for links that are up; others report 0.
        entry.speed_mbps = entry.up ? tess_netif_speed(entry.name) : 0;
        entry.has_gateway = DefaultGateway(entry.name, &entry.gateway) ? 1 : 0;
    }
    // No interfaces is a success with a null list and a count of 0.
    if (found.empty())
        return 0;
    // The array comes from the C allocator to match the free in tess_netif_free. The byte copy
    // requires tess_netif to stay a plain structure without owning members. If allocation fails,
    // *list and *count keep their empty values.
    auto *out = static_cast<tess_netif *>(std::calloc(found.size(), sizeof(tess_netif)));
    if (!out)
        return ENOMEM;
    std::memcpy(out, found.data(), found.size() * sizeof(tess_netif));
    *list = out;
    *count = found.size();
    return 0;
}

extern "C" void tess_netif_free(tess_netif *list)
{
    std::free(list);
}
