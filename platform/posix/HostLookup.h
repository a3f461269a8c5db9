#pragma once

/* IPv4 address text and name resolution. */

#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Four dotted decimal numbers 0-255 into *addr (network order): 1, else 0. */
int tess_ipv4_parse(const char *text, uint32_t *addr);

/* The first IPv4 UDP result for host and service (either may be NULL).
 * Returns 0 or a getaddrinfo EAI_* value; for EAI_SYSTEM *sys_errno holds
 * errno. */
int tess_lookup_udp4(const char *host, const char *service, uint32_t *addr, uint16_t *port, int *sys_errno);

TESS_POSIX_END_DECLS
