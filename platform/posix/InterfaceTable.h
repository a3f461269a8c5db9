#pragma once

/* The PC's network interfaces as the kernel reports them: getifaddrs for
 * names, indexes, flags and addresses, /proc/net/route for default gateways
 * and sysfs for the adapter kind and the link speed. */

#include <stddef.h>
#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

enum
{
    TESS_NETIF_KIND_WIRED = 1,
    TESS_NETIF_KIND_LOOPBACK = 2,
    TESS_NETIF_KIND_WIRELESS = 3,
    TESS_NETIF_KIND_VIRTUAL = 4,
    TESS_NETIF_KIND_FIREWIRE = 5,
    TESS_NETIF_KIND_BLUETOOTH = 6
};

typedef struct tess_netif
{
    char name[64];
    unsigned index;
    unsigned char mac[6];
    int has_ipv4;
    uint32_t ipv4;    /* network order */
    uint32_t netmask; /* network order */
    int has_gateway;
    uint32_t gateway; /* network order */
    int up;           /* administratively up and with carrier */
    int loopback;
    int multicast;
    uint32_t speed_mbps; /* 0 when down, unreadable or unknown */
    int kind;
} tess_netif;

/* All interfaces in the kernel's order; free with tess_netif_free. No
 * interfaces give *list NULL and *count 0. Returns 0 or an errno value. */
int tess_netif_list(tess_netif **list, size_t *count);
void tess_netif_free(tess_netif *list);

/* The kind of an interface from sysfs (loopback first, from the flag). */
int tess_netif_kind(const char *name, int loopback);

/* The link speed in Mbit/s from sysfs; 0 when unreadable or -1. */
uint32_t tess_netif_speed(const char *name);

/* Where sysfs and the route table are read ("/sys", "/proc/net/route" by
 * default); tests point them at fixture trees. NULL restores the default.
 * Set before use, from one thread. */
void tess_netif_set_sysfs_root(const char *path);
void tess_netif_set_route_file(const char *path);

TESS_POSIX_END_DECLS
