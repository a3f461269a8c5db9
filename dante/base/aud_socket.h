#ifndef AUD_SOCKET_H
#define AUD_SOCKET_H

/* UDP sockets of the Dante library. Every operation returns an aud_error,
 * system failures mapped by aud_error_from_errno. A socket belongs to one
 * thread. Sockets can be opened only while an environment is set up
 * (aud_env_setup); otherwise 41 NOTINITIALISED. */

#include "aud_socket_address.h"

AUD_BEGIN_DECLS

typedef int aud_socket;
#define AUD_SOCKET_INVALID (-1)

typedef struct aud_interface aud_interface;

/* Opens a UDP socket of family AUD_AF_INET into *sock, which must hold
 * AUD_SOCKET_INVALID on entry (else 3). The socket receives multicast only
 * for groups joined on it, and only a connected socket learns of ICMP
 * port-unreachable replies. 9 for another family, 41 without environment. */
aud_error aud_socket_open_udp(aud_socket *sock, int family);

/* Connects (fixes the peer of send and recv); a connected socket reports a
 * peer that does not listen as 23 CONNREFUSED on a later receive or send. */
aud_error aud_socket_connect(aud_socket sock, const aud_socket_address *address);

/* aud_socket_open_udp then aud_socket_connect; a failed connect closes the
 * socket again. */
aud_error aud_socket_open_connected(aud_socket *sock, const aud_socket_address *address);

aud_error aud_socket_bind(aud_socket sock, const aud_socket_address *address);

/* Closes and sets *sock to AUD_SOCKET_INVALID; closing a closed socket is 0;
 * 3 for NULL. */
aud_error aud_socket_close(aud_socket *sock);

aud_bool aud_socket_is_valid(aud_socket sock);

/* The bound address (port 0 until bound or used). */
aud_error aud_socket_get_local_address(aud_socket sock, aud_socket_address *address);

/* blocking false switches non-blocking mode on. */
aud_error aud_socket_set_blocking(aud_socket sock, aud_bool blocking);

/* A value of exactly 1 switches address re-use on, any other value off. */
aud_error aud_socket_set_reuse_address(aud_socket sock, int value);

/* Not supported: always 9. */
aud_error aud_socket_set_reuse_port(aud_socket sock, int value);

aud_error aud_socket_set_multicast_loop(aud_socket sock, aud_bool on);

/* Asks for the packet-information record aud_socket_recv_pktinfo reads. */
aud_error aud_socket_set_pktinfo(aud_socket sock, aud_bool on);

/* Sends multicast out of the interface (by its index), or the system's
 * choice for NULL. */
aud_error aud_socket_set_multicast_interface(aud_socket sock, const aud_interface *iface);

/* Joins or leaves a multicast group on the interface (by its index), or on
 * the system's choice for NULL. 3 unless group is multicast (no system call
 * is made then). */
aud_error aud_socket_join(aud_socket sock, const aud_socket_address *group, const aud_interface *iface);
aud_error aud_socket_leave(aud_socket sock, const aud_socket_address *group, const aud_interface *iface);

/* Sends one datagram, whole or not at all. */
aud_error aud_socket_send(aud_socket sock, const void *buf, size_t len);
aud_error aud_socket_sendto(aud_socket sock, const void *buf, size_t len, const aud_socket_address *to);

/* Receives one datagram into buf; *len is the buffer's size on entry and the
 * bytes stored on return. A datagram longer than the buffer is cut to it and
 * gives 31 MSGSIZE. Nothing waiting on a non-blocking socket gives
 * 10 TIMEDOUT; an interrupted wait 7 INTERRUPTED. */
aud_error aud_socket_recv(aud_socket sock, void *buf, size_t *len);

/* aud_socket_recv without taking the datagram off the queue. */
aud_error aud_socket_peek(aud_socket sock, void *buf, size_t *len);

/* aud_socket_recv that also gives the sender's address (from may be NULL). */
aud_error aud_socket_recvfrom(aud_socket sock, void *buf, size_t *len, aud_socket_address *from);

/* What aud_socket_recv_pktinfo fills. */
#define AUD_RECV_INFO_FROM 0x1u
#define AUD_RECV_INFO_TO 0x2u
#define AUD_RECV_INFO_INTERFACE 0x8u

typedef struct aud_socket_recv_info
{
    uint32_t flags;            /* in: what is asked for; out: what was filled */
    uint32_t from_len;
    aud_socket_address from;
    aud_socket_address to;     /* the datagram's destination with the socket's local port */
    uint32_t interface_index;  /* the receiving interface */
} aud_socket_recv_info;

/* aud_socket_recv that also fills what info->flags asks for: the sender, the
 * destination address (with the local port of the socket) and the receiving
 * interface's index, the latter two from the packet-information record
 * (aud_socket_set_pktinfo). A bit asked for but not available is cleared.
 * 3 for NULL arguments, 41 without environment. */
aud_error aud_socket_recv_pktinfo(aud_socket sock, void *buf, size_t *len, aud_socket_recv_info *info);

AUD_END_DECLS

#endif
