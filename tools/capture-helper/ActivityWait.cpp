/*
 * Blocks in poll() with no time-out, starting over whenever a signal interrupts it.
 */
#include "ActivityWait.h"

#include <cerrno>

int WaitForActivity(struct pollfd *fds, nfds_t count)
{
    for (;;) {
        const int ready = poll(fds, count, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready;
    }
}
