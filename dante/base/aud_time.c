/*
 * Reads the wall and monotonic clocks, formats times and does timeval arithmetic. Each clock has
 * an atomic hook that, when set, replaces the system clock and supplies the result code as well.
 */
#include "aud_time.h"

#include <errno.h>
#include <stdatomic.h>
#include <string.h>

#include "WallClock.h"

static _Atomic(aud_clock_fn) aud_wall_clock;
static _Atomic(aud_clock_fn) aud_monotonic_clock;

/* NULL brings back the system clock. The two stores are separate, so another thread may briefly
   see one new hook and one old. */
void aud_time_set_clocks(aud_clock_fn wall, aud_clock_fn monotonic)
{
    atomic_store(&aud_wall_clock, wall);
    atomic_store(&aud_monotonic_clock, monotonic);
}

aud_error aud_get_monotonic_time(aud_timeval *now)
{
    if (!now)
        return AUD_ERR_INVALIDPARAMETER;
    /* Loaded once, so the pointer tested is the pointer called even if the hook changes meanwhile. */
    const aud_clock_fn hook = atomic_load(&aud_monotonic_clock);
    if (hook)
        return hook(now);
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return aud_error_from_errno(errno);
    /* Seconds since boot: 32 bits last 136 years of uptime. */
    now->tv_sec = (uint32_t)ts.tv_sec;
    now->tv_usec = (uint32_t)(ts.tv_nsec / 1000);
    return AUD_SUCCESS;
}

aud_error aud_gettimeofday(aud_timeval *now)
{
    if (!now)
        return AUD_ERR_INVALIDPARAMETER;
    const aud_clock_fn hook = atomic_load(&aud_wall_clock);
    if (hook)
        return hook(now);
    int64_t seconds = 0;
    int32_t micro = 0;
    const int err = tess_wallclock_now(&seconds, &micro);
    if (err != 0)
        return aud_error_from_errno(err);
    now->tv_sec = (uint32_t)seconds;
    now->tv_usec = (uint32_t)micro;
    return AUD_SUCCESS;
}

char *aud_time_to_string(const time_t *seconds, char buf[AUD_TIME_STRING_SIZE])
{
    if (!buf)
        return NULL;
    time_t when;
    if (seconds) {
        when = *seconds;
    } else {
        /* The clock's result is not checked; the zero start gives a defined time if it fails
           without writing. */
        aud_timeval now = {0, 0};
        aud_gettimeofday(&now);
        when = (time_t)now.tv_sec;
    }
    char text[AUD_TIME_STRING_SIZE];
    if (tess_wallclock_ctime(when, text) != 0)
        memcpy(text, "??? ??? ?? ??:??:?? ????", 25);
    text[24] = '\0';
    /* Turns a zero-padded day into a space-padded one: "Jan 01" becomes "Jan  1". */
    if (text[8] == '0')
        text[8] = ' ';
    memcpy(buf, text, 25);
    return buf;
}

void aud_timeval_normalise(aud_timeval *time)
{
    /* Seconds must be raised before the remainder discards the excess: {1, 2500000} becomes {3,
       500000}. */
    time->tv_sec += time->tv_usec / 1000000u;
    time->tv_usec %= 1000000u;
}

void TimevalAdd(aud_timeval *time, const aud_timeval *interval)
{
    /* Both microsecond fields below a million, or a carry of a few; adding
     * them as 64-bit numbers keeps any sum exact. */
    uint64_t micro = (uint64_t)time->tv_usec + interval->tv_usec;
    /* {1, 900000} plus {2, 200000} gives 1100000 microseconds, so one second carries and the
       result is {4, 100000}. */
    time->tv_sec += interval->tv_sec + (uint32_t)(micro / 1000000u);
    time->tv_usec = (uint32_t)(micro % 1000000u);
}
