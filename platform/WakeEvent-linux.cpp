#include "WakeEvent.h"

#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

// An eventfd: a counter the kernel keeps, readable while it is not zero, so a
// wake-up given before the wait starts is not lost. Without one (the system
// refused it) waits run to their time-out.

WakeEvent::WakeEvent() { m_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

WakeEvent::~WakeEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void WakeEvent::Signal()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    ssize_t written = write(m_fd, &one, sizeof one);
    (void)written;
}

void WakeEvent::Take()
{
    uint64_t count;
    ssize_t got = read(m_fd, &count, sizeof count);
    (void)got;
}

bool WakeEvent::Wait(std::chrono::milliseconds timeout)
{
    pollfd fd = {m_fd, POLLIN, 0};
    if (poll(&fd, 1, int(timeout.count())) > 0) {
        Take();
        return true;
    }
    return false;
}

WakeEvent::Ready WakeEvent::WaitWith(int descriptor, std::chrono::nanoseconds timeout)
{
    Ready ready;
    const long long ns = timeout.count();
    const timespec wait = {time_t(ns / 1000000000), long(ns % 1000000000)};
    pollfd fds[2] = {{descriptor, POLLIN, 0}, {m_fd, POLLIN, 0}};
    if (ppoll(fds, 2, &wait, nullptr) > 0) {
        if (fds[1].revents & POLLIN) {
            Take();
            ready.woken = true;
        }
        ready.descriptor = fds[0].revents != 0;
    }
    return ready;
}
