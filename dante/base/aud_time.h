#ifndef AUD_TIME_H
#define AUD_TIME_H

/* Time values from two clocks, and their text. The wall clock stamps what a
 * user sees; deadlines, windows and ages are measured on the monotonic
 * clock, which a time-sync step of the wall clock does not move. */

#include <time.h>

#include "aud_error.h"

AUD_BEGIN_DECLS

/* Seconds (since 1970-01-01 UTC on the wall clock, since an arbitrary start
 * on the monotonic clock) and microseconds below 1,000,000 (after every
 * addition). */
typedef struct aud_timeval
{
    uint32_t tv_sec;
    uint32_t tv_usec;
} aud_timeval;

/* The current wall-clock time. 3 for NULL. */
aud_error aud_gettimeofday(aud_timeval *now);

/* The current time on the monotonic clock: it never steps, so a deadline
 * taken from it holds however the wall clock is set. 3 for NULL. */
aud_error aud_get_monotonic_time(aud_timeval *now);

/* Where aud_gettimeofday and aud_get_monotonic_time read their clocks, so
 * that a test can step one of them; NULL gives the system's clock back.
 * Process-wide, for tests: set it while no other thread reads the time. */
typedef aud_error (*aud_clock_fn)(aud_timeval *now);
void aud_time_set_clocks(aud_clock_fn wall, aud_clock_fn monotonic);

/* Size of the buffer of aud_time_to_string: 24 characters, a newline's room
 * and a NUL, as the standard ctime text. */
#define AUD_TIME_STRING_SIZE 26

/* The 24-character ctime text ("Thu Mar  7 14:05:09 2024") of *seconds in
 * local time (NULL: now) into buf, and returns buf. A '0' as the first digit
 * of the day of the month becomes a blank. A time the system cannot convert
 * gives "??? ??? ?? ??:??:?? ????", so buf + 4 always holds 15 characters. */
char *aud_time_to_string(const time_t *seconds, char buf[AUD_TIME_STRING_SIZE]);

/* Adds interval to *time and carries whole millions of microseconds into the
 * seconds. */
void TimevalAdd(aud_timeval *time, const aud_timeval *interval);

/* Carries whole millions of microseconds into the seconds. */
void aud_timeval_normalise(aud_timeval *time);

AUD_END_DECLS

#endif
