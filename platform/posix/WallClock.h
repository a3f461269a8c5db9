#pragma once

/* The wall clock and its local-time text. */

#include <stdint.h>
#include <time.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Seconds and microseconds since 1970-01-01 UTC. Returns 0 or errno. */
int tess_wallclock_now(int64_t *seconds, int32_t *microseconds);

/* The ctime text (24 characters and a newline) of a time in local time into
 * buf of 26 bytes. Returns 0, or EOVERFLOW when the time has no such text. */
int tess_wallclock_ctime(time_t seconds, char buf[26]);

TESS_POSIX_END_DECLS
