/*
 * Turns Linux IPv4 UDP socket calls into C functions that hand back the failing call's errno
 * value, so callers never have to read errno themselves. Outgoing endpoints pass through
 * ToSockaddr and incoming ones through FromSockaddr, and both copy address and port without
 * swapping bytes. The two receive functions share Receive, and the plain one passes null for the
 * packet-info outputs. TESS_UDP_OPT_PKTINFO has to be switched on for a socket before
 * tess_udp_recv_pktinfo can report a destination address.
 */
#include "DatagramSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Clearing the whole structure first keeps stack bytes out of the sin_zero padding that is handed
// to the kernel.
sockaddr_in ToSockaddr(const tess_inet_endpoint &e)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = e.port;
    sa.sin_addr.s_addr = e.addr;
    return sa;
}

void FromSockaddr(const sockaddr_in &sa, tess_inet_endpoint *e)
{
    // A null target means the caller does not want the endpoint.
    if (!e)
        return;
    e->addr = sa.sin_addr.s_addr;
    e->port = sa.sin_port;
}

int SetInt(int fd, int level, int name, int value)
{
    return setsockopt(fd, level, name, &value, sizeof value) == 0 ? 0 : errno;
}

} // namespace

extern "C" int tess_udp_open(int *fd)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s < 0)
        return errno;
    // Without this a socket bound to the wildcard address would receive every
    // group that any socket of the host joined on that port.
    const int err = SetInt(s, IPPROTO_IP, IP_MULTICAST_ALL, 0);
    // The error was saved before close, which may change errno. *fd is written only on success, so
    // a failed open leaves the caller's variable as it was.
    if (err != 0) {
        close(s);
        return err;
    }
    *fd = s;
    return 0;
}

extern "C" int tess_udp_close(int fd)
{
    return close(fd) == 0 ? 0 : errno;
}

extern "C" int tess_udp_bind(int fd, const tess_inet_endpoint *local)
{
    const sockaddr_in sa = ToSockaddr(*local);
    return bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 ? 0 : errno;
}

extern "C" int tess_udp_connect(int fd, const tess_inet_endpoint *peer)
{
    const sockaddr_in sa = ToSockaddr(*peer);
    // Connecting a UDP socket sends nothing. It fixes the destination for sends without an address
    // and makes the kernel drop datagrams from other peers.
    return connect(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) == 0 ? 0 : errno;
}

extern "C" int tess_udp_local_endpoint(int fd, tess_inet_endpoint *local)
{
    sockaddr_in sa;
    socklen_t len = sizeof sa;
    std::memset(&sa, 0, sizeof sa);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0)
        return errno;
    // After a bind to port 0 this is how the caller learns the port the kernel picked. Another
    // address family cannot be expressed as an endpoint, so *local stays untouched.
    if (sa.sin_family != AF_INET)
        return EAFNOSUPPORT;
    FromSockaddr(sa, local);
    return 0;
}

extern "C" int tess_udp_set_nonblocking(int fd, int on)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return errno;
    // Starting from the current flags keeps other status flags, such as O_APPEND, while only
    // O_NONBLOCK changes.
    const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(fd, F_SETFL, wanted) == 0 ? 0 : errno;
}

extern "C" int tess_udp_set_flag(int fd, int option, int on)
{
    // The option numbers are this interface's own and are mapped here; an unknown one gives EINVAL
    // without touching the socket.
    switch (option) {
    case TESS_UDP_OPT_REUSEADDR:
        return SetInt(fd, SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0);
    case TESS_UDP_OPT_MULTICAST_LOOP:
        return SetInt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, on ? 1 : 0);
    case TESS_UDP_OPT_PKTINFO:
        return SetInt(fd, IPPROTO_IP, IP_PKTINFO, on ? 1 : 0);
    default:
        return EINVAL;
    }
}

extern "C" int tess_udp_set_multicast_interface(int fd, unsigned ifindex)
{
    ip_mreqn mreq;
    std::memset(&mreq, 0, sizeof mreq);
    mreq.imr_ifindex = int(ifindex);
    return setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &mreq, sizeof mreq) == 0 ? 0 : errno;
}

extern "C" int tess_udp_membership(int fd, uint32_t group, unsigned ifindex, int join)
{
    ip_mreqn mreq;
    std::memset(&mreq, 0, sizeof mreq);
    mreq.imr_multiaddr.s_addr = group;
    mreq.imr_ifindex = int(ifindex);
    const int name = join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP;
    return setsockopt(fd, IPPROTO_IP, name, &mreq, sizeof mreq) == 0 ? 0 : errno;
}

extern "C" int tess_udp_send(int fd, const void *buf, size_t len, const tess_inet_endpoint *to)
{
    ssize_t n;
    if (to) {
        const sockaddr_in sa = ToSockaddr(*to);
        n = sendto(fd, buf, len, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    } else {
        n = send(fd, buf, len, MSG_NOSIGNAL);
    }
    if (n < 0)
        return errno;
    // A short count is reported as failure although part of the data went out: 1000 of 1200 bytes
    // gives EMSGSIZE.
    return size_t(n) == len ? 0 : EMSGSIZE;
}

namespace {

int Receive(int fd, void *buf, size_t *len, int flags, tess_inet_endpoint *from, int *truncated, int *has_pktinfo,
            uint32_t *to_addr, unsigned *ifindex)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    iovec iov;
    iov.iov_base = buf;
    iov.iov_len = *len;
    // The alignment is needed because the CMSG macros read cmsghdr structures straight from this
    // buffer.
    alignas(cmsghdr) unsigned char control[1024];
    msghdr msg;
    std::memset(&msg, 0, sizeof msg);
    msg.msg_name = &sa;
    msg.msg_namelen = sizeof sa;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Without a control buffer the kernel discards ancillary data. When has_pktinfo is given,
    // to_addr and ifindex must be valid too, since both are written unchecked below.
    if (has_pktinfo) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
    }
    const ssize_t n = recvmsg(fd, &msg, flags);
    // On failure, including EAGAIN on an empty non-blocking socket, no output is written and *len
    // still holds the buffer size. A count of 0 is a valid empty datagram.
    if (n < 0)
        return errno;
    *len = size_t(n);
    // A 1500-byte datagram read into 1000 bytes gives *len 1000 and *truncated 1; unless it was
    // peeked, the remaining 500 bytes are lost.
    if (truncated)
        *truncated = (msg.msg_flags & MSG_TRUNC) ? 1 : 0;
    if (from) {
        // The kernel rewrites msg_namelen, so a missing or non-IPv4 sender shows up here and is
        // reported as address 0, port 0.
        if (msg.msg_namelen >= sizeof sa && sa.sin_family == AF_INET)
            FromSockaddr(sa, from);
        else
            std::memset(from, 0, sizeof *from);
    }
    if (has_pktinfo) {
        *has_pktinfo = 0;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO
                && c->cmsg_len >= CMSG_LEN(sizeof(in_pktinfo))) {
                in_pktinfo info;
                // Copying avoids relying on the alignment of the control data, which CMSG_DATA
                // does not promise.
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                *has_pktinfo = 1;
                *to_addr = info.ipi_addr.s_addr;
                *ifindex = unsigned(info.ipi_ifindex);
                break;
            }
        }
    }
    return 0;
}

} // namespace

extern "C" int tess_udp_recv(int fd, void *buf, size_t *len, int peek, tess_inet_endpoint *from, int *truncated)
{
    return Receive(fd, buf, len, peek ? MSG_PEEK : 0, from, truncated, nullptr, nullptr, nullptr);
}

extern "C" int tess_udp_recv_pktinfo(int fd, void *buf, size_t *len, tess_inet_endpoint *from, int *truncated,
                                     int *has_pktinfo, uint32_t *to_addr, unsigned *ifindex)
{
    return Receive(fd, buf, len, 0, from, truncated, has_pktinfo, to_addr, ifindex);
}
