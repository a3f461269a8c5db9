#pragma once

/* The resolver settings of /etc/resolv.conf. */

#include <stddef.h>
#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* The first IPv4 name server (*has_server 0 when none) and the DNS suffix
 * (the first "search" domain, else the "domain" line; "" when none).
 * Returns 0; a missing or unreadable file leaves nothing set. */
int tess_resolver_config(uint32_t *server, int *has_server, char *suffix, size_t size);

/* The file read ("/etc/resolv.conf" by default, NULL restores it). */
void tess_resolver_set_file(const char *path);

TESS_POSIX_END_DECLS
