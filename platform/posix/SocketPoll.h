#pragma once

/* Waiting for readable descriptors, of any descriptor value. */

#include <stddef.h>
#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Waits until one of fds[0..count) is readable or has an error or hang-up
 * pending, or timeout_us passes (negative: no limit). ready[i] becomes 1 for
 * each ready descriptor, 0 otherwise; *nready their number. Returns 0 or an
 * errno value (EINTR when a signal cut the wait). */
int tess_poll_readable(const int *fds, unsigned char *ready, size_t count, int64_t timeout_us, size_t *nready);

TESS_POSIX_END_DECLS
