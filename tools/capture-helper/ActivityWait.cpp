#include "ActivityWait.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace {

// Longer than a request's round trip through the switch, short enough that
// a burst's end leaves the processor at once.
constexpr long long kLookOnNs = 500 * 1000;

long long NowNs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

} // namespace

void ActivityWait::Active() { m_activeUntilNs = NowNs() + kLookOnNs; }

int ActivityWait::Wait(struct pollfd *fds, nfds_t count)
{
    for (;;) {
        const bool lookOn = NowNs() < m_activeUntilNs;
        const int ready = poll(fds, count, lookOn ? 0 : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return ready;
        // Others that want the processor get it between looks.
        sched_yield();
    }
}
