#ifndef DB_BROWSE_CLOCK_H
#define DB_BROWSE_CLOCK_H
/* Where a browse takes the time of each pass, which its resolve deadlines
 * are measured on: the monotonic clock (aud_get_monotonic_time) unless set,
 * so that a step of the wall clock neither holds a stuck resolve nor times
 * every resolve out; a test may run them on a clock of its own. */

#include "db_browse.h"

AUD_BEGIN_DECLS

typedef aud_error (*db_browse_time_source)(aud_timeval *now);
/* NULL restores aud_get_monotonic_time. */
void db_browse_set_time_source(db_browse *browse, db_browse_time_source now);

AUD_END_DECLS

#endif
