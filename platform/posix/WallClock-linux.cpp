#include "WallClock.h"

#include <cerrno>
#include <cstring>
#include <ctime>

extern "C" int tess_wallclock_now(int64_t *seconds, int32_t *microseconds)
{
    timespec now;
    if (clock_gettime(CLOCK_REALTIME, &now) != 0)
        return errno;
    *seconds = int64_t(now.tv_sec);
    *microseconds = int32_t(now.tv_nsec / 1000);
    return 0;
}

extern "C" int tess_wallclock_ctime(time_t seconds, char buf[26])
{
    // ctime_r writes up to 26 bytes for years below 10000 and fails beyond;
    // check the year first so the buffer is never overrun.
    tm local;
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 > 9999 || local.tm_year + 1900 < 0)
        return EOVERFLOW;
    if (!ctime_r(&seconds, buf))
        return EOVERFLOW;
    return 0;
}
