#include "SocketPoll.h"

#include <poll.h>

#include <cerrno>
#include <ctime>
#include <vector>

extern "C" int tess_poll_readable(const int *fds, unsigned char *ready, size_t count, int64_t timeout_us,
                                  size_t *nready)
{
    std::vector<pollfd> polled(count);
    for (size_t i = 0; i < count; ++i) {
        polled[i].fd = fds[i];
        polled[i].events = POLLIN;
        polled[i].revents = 0;
    }
    timespec limit;
    timespec *limitp = nullptr;
    if (timeout_us >= 0) {
        limit.tv_sec = time_t(timeout_us / 1000000);
        limit.tv_nsec = long(timeout_us % 1000000) * 1000;
        limitp = &limit;
    }
    const int n = ppoll(polled.data(), nfds_t(count), limitp, nullptr);
    if (n < 0)
        return errno;
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        // A descriptor that is not open (POLLNVAL) is reported ready, as a
        // select would report it with an error, so its owner finds out.
        const bool isReady = (polled[i].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) != 0;
        ready[i] = isReady ? 1 : 0;
        found += isReady ? 1 : 0;
    }
    if (nready)
        *nready = found;
    return 0;
}
