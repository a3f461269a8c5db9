#include "aud_time.h"

#include <string.h>

#include "WallClock.h"

aud_error aud_gettimeofday(aud_timeval *now)
{
    if (!now)
        return AUD_ERR_INVALIDPARAMETER;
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
        aud_timeval now = {0, 0};
        aud_gettimeofday(&now);
        when = (time_t)now.tv_sec;
    }
    char text[AUD_TIME_STRING_SIZE];
    if (tess_wallclock_ctime(when, text) != 0)
        memcpy(text, "??? ??? ?? ??:??:?? ????", 25);
    text[24] = '\0';
    if (text[8] == '0')
        text[8] = ' ';
    memcpy(buf, text, 25);
    return buf;
}

void aud_timeval_normalise(aud_timeval *time)
{
    time->tv_sec += time->tv_usec / 1000000u;
    time->tv_usec %= 1000000u;
}

void TimevalAdd(aud_timeval *time, const aud_timeval *interval)
{
    /* Both microsecond fields below a million, or a carry of a few; adding
     * them as 64-bit numbers keeps any sum exact. */
    uint64_t micro = (uint64_t)time->tv_usec + interval->tv_usec;
    time->tv_sec += interval->tv_sec + (uint32_t)(micro / 1000000u);
    time->tv_usec = (uint32_t)(micro % 1000000u);
}
