#pragma once

/* IPv4 UDP sockets. Addresses and ports are in network byte order; every
 * call returns 0 or an errno value. */

#include <stddef.h>
#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

typedef struct tess_inet_endpoint
{
    uint32_t addr;
    uint16_t port;
} tess_inet_endpoint;

/* A new IPv4 UDP socket that receives multicast only for groups joined on
 * it (IP_MULTICAST_ALL off). */
int tess_udp_open(int *fd);
int tess_udp_close(int fd);
int tess_udp_bind(int fd, const tess_inet_endpoint *local);
int tess_udp_connect(int fd, const tess_inet_endpoint *peer);
int tess_udp_local_endpoint(int fd, tess_inet_endpoint *local);
int tess_udp_set_nonblocking(int fd, int on);

enum
{
    TESS_UDP_OPT_REUSEADDR = 1,
    TESS_UDP_OPT_MULTICAST_LOOP = 2,
    TESS_UDP_OPT_PKTINFO = 3
};
int tess_udp_set_flag(int fd, int option, int on);

/* Multicast by interface index (0: the system's choice). */
int tess_udp_set_multicast_interface(int fd, unsigned ifindex);
int tess_udp_membership(int fd, uint32_t group, unsigned ifindex, int join);

/* One datagram, to the connected peer when to is NULL. A datagram sent only
 * in part is EMSGSIZE. */
int tess_udp_send(int fd, const void *buf, size_t len, const tess_inet_endpoint *to);

/* One datagram into buf; *len in: size, out: bytes stored. *truncated is set
 * when the datagram was longer. peek leaves it queued. from may be NULL. */
int tess_udp_recv(int fd, void *buf, size_t *len, int peek, tess_inet_endpoint *from, int *truncated);

/* tess_udp_recv that also reads the IP_PKTINFO record: *has_pktinfo tells
 * whether one came; then *to_addr is its destination address and *ifindex
 * the receiving interface. */
int tess_udp_recv_pktinfo(int fd, void *buf, size_t *len, tess_inet_endpoint *from, int *truncated,
                          int *has_pktinfo, uint32_t *to_addr, unsigned *ifindex);

TESS_POSIX_END_DECLS
