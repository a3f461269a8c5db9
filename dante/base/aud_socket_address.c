/*
 * Builds, inspects, compares and prints IPv4 address records. The address and port stay in network
 * order inside the record, and the port is swapped only where it enters or leaves through a
 * host-order parameter or result. The builders end in aud_socket_address_init, which sets length
 * and family and clears the rest; the readers first ask aud_socket_address_is_set, which also
 * turns NULL away.
 */
#include "aud_socket_address.h"

#include <stdio.h>
#include <string.h>

#include "HostLookup.h"
#include "aud_ipv4.h"

/* Places the high byte first in memory whatever the host's byte order: 8700 is 0x21FC and is
   stored as 0x21, 0xFC. The memcpy avoids reading a byte array through a uint16_t pointer. */
static uint16_t aud_htons(uint16_t v)
{
    const uint8_t b[2] = {(uint8_t)(v >> 8), (uint8_t)v};
    uint16_t out;
    memcpy(&out, b, sizeof out);
    return out;
}

static uint16_t aud_ntohs(uint16_t v)
{
    uint8_t b[2];
    memcpy(b, &v, sizeof b);
    return (uint16_t)((b[0] << 8) | b[1]);
}

aud_error aud_socket_address_init(aud_socket_address *address, uint32_t ipv4, uint16_t port)
{
    if (!address)
        return AUD_ERR_INVALIDPARAMETER;
    /* Clearing the whole record matters for aud_socket_address_equal, which compares the eight
       padding bytes too. */
    memset(address, 0, sizeof *address);
    address->len = sizeof(aud_sockaddr_in);
    address->inet.family = AUD_AF_INET;
    address->inet.port = aud_htons(port);
    address->inet.addr = ipv4;
    return AUD_SUCCESS;
}

aud_error aud_socket_address_init_any(aud_socket_address *address, int family, uint16_t port)
{
    if (!address || family == AUD_AF_UNSPEC)
        return AUD_ERR_INVALIDPARAMETER;
    if (family != AUD_AF_INET)
        return AUD_ERR_NOTSUPPORTED;
    return aud_socket_address_init(address, 0, port);
}

aud_error aud_socket_address_from_string(aud_socket_address *address, int family, const char *text, uint16_t port)
{
    if (!address || !text)
        return AUD_ERR_INVALIDPARAMETER;
    if (family != AUD_AF_INET)
        return family == AUD_AF_UNSPEC ? AUD_ERR_INVALIDPARAMETER : AUD_ERR_NOTSUPPORTED;
    /* Parsing into a local leaves *address untouched when the text is malformed. */
    uint32_t ipv4 = 0;
    const aud_error err = aud_ipv4_from_string(text, &ipv4);
    if (err != AUD_SUCCESS)
        return err;
    return aud_socket_address_init(address, ipv4, port);
}

aud_bool aud_socket_address_is_set(const aud_socket_address *address)
{
    return address && address->inet.family == AUD_AF_INET;
}

uint16_t aud_socket_address_get_port(const aud_socket_address *address)
{
    return aud_socket_address_is_set(address) ? aud_ntohs(address->inet.port) : 0;
}

aud_error aud_socket_address_set_port(aud_socket_address *address, uint16_t port)
{
    /* NULL counts as unset here, so it gives 19 rather than 3. */
    if (!aud_socket_address_is_set(address))
        return AUD_ERR_AFNOSUPPORT;
    address->inet.port = aud_htons(port);
    return AUD_SUCCESS;
}

aud_bool aud_socket_address_is_multicast(const aud_socket_address *address)
{
    if (!aud_socket_address_is_set(address))
        return false;
    const uint8_t *b = (const uint8_t *)&address->inet.addr;
    return (b[0] & 0xF0) == 0xE0;
}

aud_bool aud_socket_address_equal(const aud_socket_address *a, const aud_socket_address *b)
{
    if (!aud_socket_address_is_set(a) || !aud_socket_address_is_set(b) || a->len != b->len)
        return false;
    /* The cap keeps a len above 16 from making memcmp read past the address. */
    size_t n = a->len <= sizeof a->inet ? a->len : sizeof a->inet;
    return memcmp(&a->inet, &b->inet, n) == 0;
}

char *aud_socket_address_to_string(const aud_socket_address *address, char *buf, size_t size)
{
    if (!buf || size == 0)
        return buf;
    buf[0] = '\0';
    if (!aud_socket_address_is_set(address))
        return buf;
    char dotted[AUD_IPV4_STRING_SIZE];
    aud_ipv4_to_string(address->inet.addr, dotted, sizeof dotted);
    const int n = snprintf(buf, size, "%s:%u (len=%u)", dotted, (unsigned)aud_socket_address_get_port(address),
                           (unsigned)address->len);
    if (n < 0 || (size_t)n >= size)
        buf[0] = '\0';
    return buf;
}

aud_error aud_socket_address_resolve(aud_socket_address *address, int family, const char *host, const char *service)
{
    if (!address || (!host && !service))
        return AUD_ERR_INVALIDPARAMETER;
    /* The record holds IPv4 only, so "any family" takes the first IPv4
     * result as well. */
    if (family != AUD_AF_INET && family != AUD_AF_UNSPEC)
        return AUD_ERR_NOTSUPPORTED;
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    int sysErrno = 0;
    const int rc = tess_lookup_udp4(host, service, &ipv4, &port, &sysErrno);
    if (rc != 0)
        return aud_error_from_eai(rc, sysErrno);
    aud_socket_address_init(address, ipv4, 0);
    /* The looked-up port is stored directly, as it is already in network order; passing it to
       aud_socket_address_init would swap it. */
    address->inet.port = port;
    return AUD_SUCCESS;
}
