#ifndef AUD_SOCKET_ADDRESS_H
#define AUD_SOCKET_ADDRESS_H

/* IPv4 socket addresses of the Dante library. */

#include "aud_error.h"

AUD_BEGIN_DECLS

#define AUD_AF_UNSPEC 0
#define AUD_AF_INET 2

/* An IPv4 socket address laid out as the system's: family, port and address
 * in network byte order, eight zero bytes. */
typedef struct aud_sockaddr_in
{
    uint16_t family;
    uint16_t port;  /* network order */
    uint32_t addr;  /* network order */
    uint8_t zero[8];
} aud_sockaddr_in;

/* 20 bytes: the length (16 for IPv4) and the address. An address whose
 * family is not AUD_AF_INET counts as unset; a zero-filled record is unset. */
typedef struct aud_socket_address
{
    uint32_t len;
    aud_sockaddr_in inet;
} aud_socket_address;

/* ipv4 in network order, port in host order. 3 for a NULL address. */
aud_error aud_socket_address_init(aud_socket_address *address, uint32_t ipv4, uint16_t port);

/* The wildcard address of a family. 3 for family 0 or a NULL address,
 * 9 NOTSUPPORTED for a family other than AUD_AF_INET. */
aud_error aud_socket_address_init_any(aud_socket_address *address, int family, uint16_t port);

/* A dotted IPv4 text (through aud_ipv4_from_string) and a host-order port.
 * 3 for a malformed text or NULL arguments, 9 for a family other than
 * AUD_AF_INET. */
aud_error aud_socket_address_from_string(aud_socket_address *address, int family, const char *text, uint16_t port);

/* True when the family is AUD_AF_INET. */
aud_bool aud_socket_address_is_set(const aud_socket_address *address);

/* The port in host order; 0 unless the address is IPv4. */
uint16_t aud_socket_address_get_port(const aud_socket_address *address);

/* 19 AFNOSUPPORT unless the address is IPv4. */
aud_error aud_socket_address_set_port(aud_socket_address *address, uint16_t port);

/* IPv4 and in 224.0.0.0/4. */
aud_bool aud_socket_address_is_multicast(const aud_socket_address *address);

/* Both set, and length and bytes agree. */
aud_bool aud_socket_address_equal(const aud_socket_address *a, const aud_socket_address *b);

/* "192.168.1.2:8700 (len=16)" into buf and returns buf; an empty string for
 * an address that is not IPv4 (or when it does not fit). */
char *aud_socket_address_to_string(const aud_socket_address *address, char *buf, size_t size);

/* Resolves host and service (either may be NULL, not both) for UDP and takes
 * the first IPv4 result (also for family AUD_AF_UNSPEC). 3 for NULL
 * arguments, 9 for another family; resolver failures as aud_error_from_eai (47 TRYAGAIN,
 * 36 NODATA for an unknown host, 11 NOTFOUND for an unknown service ...). */
aud_error aud_socket_address_resolve(aud_socket_address *address, int family, const char *host, const char *service);

AUD_END_DECLS

#endif
