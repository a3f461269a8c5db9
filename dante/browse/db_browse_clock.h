#ifndef DB_BROWSE_CLOCK_H
#define DB_BROWSE_CLOCK_H
/* Where a browse takes the time of each pass (aud_gettimeofday unless set),
 * so that the resolve time-out can be run on a clock of a test's own. */

#include "db_browse.h"

AUD_BEGIN_DECLS

typedef aud_error (*db_browse_time_source)(aud_timeval *now);
/* NULL restores aud_gettimeofday. */
void db_browse_set_time_source(db_browse *browse, db_browse_time_source now);

AUD_END_DECLS

#endif
