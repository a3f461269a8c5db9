#include "aud_platform_startup.h"

#include <stdatomic.h>
#include <stdlib.h>

#include "aud_time.h"

/* Linux sockets need no start-up, no event-log source and no power-monitor
 * window class; the flag stays so that a socket opened without environment
 * fails as it does where the socket layer must be started. */
static atomic_bool aud_platform_started;

aud_error aud_platform_startup(void)
{
    aud_timeval now = {0, 0};
    aud_gettimeofday(&now);
    srand(now.tv_sec ^ now.tv_usec);
    atomic_store(&aud_platform_started, true);
    return AUD_SUCCESS;
}

aud_error aud_platform_shutdown(void)
{
    atomic_store(&aud_platform_started, false);
    return AUD_SUCCESS;
}

aud_bool aud_platform_is_started(void)
{
    return atomic_load(&aud_platform_started);
}
