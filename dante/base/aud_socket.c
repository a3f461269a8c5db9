/*
 * Wraps UDP descriptors for the library: a call typically checks its arguments and the descriptor,
 * converts addresses to the endpoint form of the tess_udp functions, and maps the errno value they
 * return to an aud_error. Nothing is kept here between calls; the caller holds the descriptor, and
 * options, bindings and group memberships live in the kernel's socket. The platform must be
 * started before a socket is opened and again when aud_socket_recv_pktinfo is called. Options,
 * bind and connect follow the open, and aud_socket_send needs a connected socket because it passes
 * no destination.
 */
#include "aud_socket.h"

#include <string.h>

#include "DatagramSocket.h"
#include "aud_interface.h"
#include "aud_platform_startup.h"

static aud_error aud_socket_result(int err)
{
    return err == 0 ? AUD_SUCCESS : aud_error_from_errno(err);
}

/* Port and address are copied as they stand, both in network order, so no byte swap belongs here.
   A NULL address gives 3 and an unset one 19; *e is written only on success, so callers must
   return on an error before using it. */
static aud_error aud_socket_endpoint(const aud_socket_address *address, tess_inet_endpoint *e)
{
    if (!address)
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_socket_address_is_set(address))
        return AUD_ERR_AFNOSUPPORT;
    e->addr = address->inet.addr;
    e->port = address->inet.port;
    return AUD_SUCCESS;
}

/* The port is stored after aud_socket_address_init because that function swaps a host-order
   argument, and e->port is already in network order. */
static void aud_socket_address_of(const tess_inet_endpoint *e, aud_socket_address *address)
{
    aud_socket_address_init(address, e->addr, 0);
    address->inet.port = e->port;
}

aud_error aud_socket_open_udp(aud_socket *sock, int family)
{
    /* Demanding AUD_SOCKET_INVALID on entry keeps a descriptor that is still open from being
       overwritten and leaked. A zero-filled handle is refused as well, since 0 is a valid
       descriptor number. */
    if (!sock || *sock != AUD_SOCKET_INVALID)
        return AUD_ERR_INVALIDPARAMETER;
    if (family != AUD_AF_INET)
        return family == AUD_AF_UNSPEC ? AUD_ERR_INVALIDPARAMETER : AUD_ERR_NOTSUPPORTED;
    if (!aud_platform_is_started())
        return AUD_ERR_NOTINITIALISED;
    /* An unconnected Linux UDP socket never reports ICMP port-unreachable
     * as a receive error, so nothing needs switching off. */
    int fd = -1;
    /* The descriptor goes to a local first, so *sock still reads AUD_SOCKET_INVALID after a failed
       open. */
    const int err = tess_udp_open(&fd);
    if (err != 0)
        return aud_error_from_errno(err);
    *sock = fd;
    return AUD_SUCCESS;
}

aud_error aud_socket_connect(aud_socket sock, const aud_socket_address *address)
{
    tess_inet_endpoint peer;
    const aud_error err = aud_socket_endpoint(address, &peer);
    if (err != AUD_SUCCESS)
        return err;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_connect(sock, &peer));
}

aud_error aud_socket_open_connected(aud_socket *sock, const aud_socket_address *address)
{
    aud_error err = aud_socket_open_udp(sock, AUD_AF_INET);
    if (err != AUD_SUCCESS)
        return err;
    err = aud_socket_connect(*sock, address);
    /* Closing resets *sock to AUD_SOCKET_INVALID, so the same variable can serve another attempt.
       The close result is dropped in favour of the connect error. */
    if (err != AUD_SUCCESS)
        aud_socket_close(sock);
    return err;
}

aud_error aud_socket_bind(aud_socket sock, const aud_socket_address *address)
{
    tess_inet_endpoint local;
    const aud_error err = aud_socket_endpoint(address, &local);
    if (err != AUD_SUCCESS)
        return err;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_bind(sock, &local));
}

aud_error aud_socket_close(aud_socket *sock)
{
    if (!sock)
        return AUD_ERR_INVALIDPARAMETER;
    if (*sock == AUD_SOCKET_INVALID)
        return AUD_SUCCESS;
    /* The handle is cleared before the close, so it reads invalid even when the close reports an
       error, and a second call cannot close a number the system has since given to another file. */
    const int fd = *sock;
    *sock = AUD_SOCKET_INVALID;
    return aud_socket_result(tess_udp_close(fd));
}

aud_bool aud_socket_is_valid(aud_socket sock)
{
    /* Looks at the sign only and does not ask the system, so a descriptor already closed through
       another copy of the handle still passes. */
    return sock >= 0;
}

aud_error aud_socket_get_local_address(aud_socket sock, aud_socket_address *address)
{
    if (!address)
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    tess_inet_endpoint local;
    const int err = tess_udp_local_endpoint(sock, &local);
    if (err != 0)
        return aud_error_from_errno(err);
    aud_socket_address_of(&local, address);
    return AUD_SUCCESS;
}

aud_error aud_socket_set_blocking(aud_socket sock, aud_bool blocking)
{
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_set_nonblocking(sock, !blocking));
}

aud_error aud_socket_set_reuse_address(aud_socket sock, int value)
{
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_set_flag(sock, TESS_UDP_OPT_REUSEADDR, value == 1));
}

aud_error aud_socket_set_reuse_port(aud_socket sock, int value)
{
    (void)sock;
    (void)value;
    return AUD_ERR_NOTSUPPORTED;
}

aud_error aud_socket_set_multicast_loop(aud_socket sock, aud_bool on)
{
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_set_flag(sock, TESS_UDP_OPT_MULTICAST_LOOP, on));
}

aud_error aud_socket_set_pktinfo(aud_socket sock, aud_bool on)
{
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_set_flag(sock, TESS_UDP_OPT_PKTINFO, on));
}

aud_error aud_socket_set_multicast_interface(aud_socket sock, const aud_interface *iface)
{
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_set_multicast_interface(sock, iface ? iface->index : 0));
}

static aud_error aud_socket_membership(aud_socket sock, const aud_socket_address *group, const aud_interface *iface,
                                       int join)
{
    /* The group test comes first and also catches NULL, so a bad group gives 3 even when the
       socket is invalid. */
    if (!aud_socket_address_is_multicast(group))
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_membership(sock, group->inet.addr, iface ? iface->index : 0, join));
}

aud_error aud_socket_join(aud_socket sock, const aud_socket_address *group, const aud_interface *iface)
{
    return aud_socket_membership(sock, group, iface, 1);
}

aud_error aud_socket_leave(aud_socket sock, const aud_socket_address *group, const aud_interface *iface)
{
    return aud_socket_membership(sock, group, iface, 0);
}

aud_error aud_socket_send(aud_socket sock, const void *buf, size_t len)
{
    /* NULL is accepted together with length 0, which leaves room for an empty datagram. */
    if (!buf && len > 0)
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_send(sock, buf, len, NULL));
}

aud_error aud_socket_sendto(aud_socket sock, const void *buf, size_t len, const aud_socket_address *to)
{
    if (!buf && len > 0)
        return AUD_ERR_INVALIDPARAMETER;
    tess_inet_endpoint peer;
    const aud_error err = aud_socket_endpoint(to, &peer);
    if (err != AUD_SUCCESS)
        return err;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    return aud_socket_result(tess_udp_send(sock, buf, len, &peer));
}

/* Truncation is checked last, so with AUD_ERR_MSGSIZE the caller still has the cut data and, if
   asked for, the sender. Unless peek is set the datagram has left the queue by then, and its tail
   cannot be read again. */
static aud_error aud_socket_receive(aud_socket sock, void *buf, size_t *len, int peek, aud_socket_address *from)
{
    if (!buf || !len)
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    tess_inet_endpoint sender = {0, 0};
    int truncated = 0;
    const int err = tess_udp_recv(sock, buf, len, peek, from ? &sender : NULL, &truncated);
    if (err != 0)
        return aud_error_from_errno(err);
    if (from)
        aud_socket_address_of(&sender, from);
    return truncated ? AUD_ERR_MSGSIZE : AUD_SUCCESS;
}

aud_error aud_socket_recv(aud_socket sock, void *buf, size_t *len)
{
    return aud_socket_receive(sock, buf, len, 0, NULL);
}

aud_error aud_socket_peek(aud_socket sock, void *buf, size_t *len)
{
    return aud_socket_receive(sock, buf, len, 1, NULL);
}

aud_error aud_socket_recvfrom(aud_socket sock, void *buf, size_t *len, aud_socket_address *from)
{
    return aud_socket_receive(sock, buf, len, 0, from);
}

aud_error aud_socket_recv_pktinfo(aud_socket sock, void *buf, size_t *len, aud_socket_recv_info *info)
{
    if (!buf || !len || !info)
        return AUD_ERR_INVALIDPARAMETER;
    if (!aud_platform_is_started())
        return AUD_ERR_NOTINITIALISED;
    if (!aud_socket_is_valid(sock))
        return AUD_ERR_NOTSOCK;
    /* The request is saved because flags becomes the reply further down. It is reset only after a
       successful receive, so a failed one leaves the whole record as it was. With 0xB asked
       (sender, destination, interface) and no packet information delivered, 0x1 comes back. */
    const uint32_t asked = info->flags;
    tess_inet_endpoint sender = {0, 0};
    int truncated = 0, hasPktinfo = 0;
    uint32_t toAddr = 0;
    unsigned ifindex = 0;
    const int err = tess_udp_recv_pktinfo(sock, buf, len, &sender, &truncated, &hasPktinfo, &toAddr, &ifindex);
    if (err != 0)
        return aud_error_from_errno(err);
    info->flags = 0;
    if (asked & AUD_RECV_INFO_FROM) {
        aud_socket_address_of(&sender, &info->from);
        info->from_len = info->from.len;
        info->flags |= AUD_RECV_INFO_FROM;
    }
    if ((asked & AUD_RECV_INFO_TO) && hasPktinfo) {
        /* Packet information carries no port, so the socket's own endpoint supplies it and only
           the address is replaced. On a socket bound to the wildcard, the local address alone
           would not tell where the datagram was sent. If this lookup fails, the bit stays clear
           and the datagram still counts as received. */
        tess_inet_endpoint local = {0, 0};
        if (tess_udp_local_endpoint(sock, &local) == 0) {
            local.addr = toAddr;
            aud_socket_address_of(&local, &info->to);
            info->flags |= AUD_RECV_INFO_TO;
        }
    }
    if ((asked & AUD_RECV_INFO_INTERFACE) && hasPktinfo) {
        info->interface_index = ifindex;
        info->flags |= AUD_RECV_INFO_INTERFACE;
    }
    return truncated ? AUD_ERR_MSGSIZE : AUD_SUCCESS;
}
