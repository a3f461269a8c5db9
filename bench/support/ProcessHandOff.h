#pragma once

#include "ProcessCpu.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// What handing a frame to another process and taking one back costs on this
// machine, measured on the least a helper process can do: a child that sleeps
// in recv() on a socket pair and sends each message straight back. A request
// through the capture helper wakes the helper twice (the window's frame, the
// switch's reply) and crosses between the processes twice, so these figures
// are the floor under what the helper can add to a request, whatever it does
// besides.
struct ProcessHandOff
{
    bool ok = false;
    double childCpuUs = 0;        // the child's processor time for one message
    double medianRoundTripUs = 0; // there and back, as the parent waits for it
};

// `messages` round trips, one every `spacing` (zero: back to back).
inline ProcessHandOff MeasureProcessHandOff(int messages, std::chrono::nanoseconds spacing)
{
    ProcessHandOff result;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return result;
    const pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return result;
    }
    if (child == 0) {
        close(ends[0]);
        unsigned char message[64];
        for (;;) {
            const ssize_t got = recv(ends[1], message, sizeof message, 0);
            if (got <= 0)
                _exit(0);
            if (message[0] == 'T') {   // asked for its processor time so far
                const long long ns = OwnCpuNs();
                std::memcpy(message + 1, &ns, sizeof ns);
                send(ends[1], message, 1 + sizeof ns, 0);
            } else {
                send(ends[1], message, size_t(got), 0);
            }
        }
    }
    close(ends[1]);
    const int fd = ends[0];
    auto exchange = [fd](unsigned char kind, long long *childNs) {
        unsigned char message[64] = {kind};
        if (send(fd, message, 60, 0) != 60)
            return false;
        const ssize_t got = recv(fd, message, sizeof message, 0);
        if (childNs && got == 1 + ssize_t(sizeof *childNs))
            std::memcpy(childNs, message + 1, sizeof *childNs);
        return got > 0;
    };
    bool ok = true;
    for (int i = 0; i < 50 && ok; ++i)
        ok = exchange('F', nullptr);
    long long before = -1, after = -1;
    ok = ok && exchange('T', &before);
    std::vector<double> us;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < messages && ok; ++i) {
        if (spacing.count() > 0) {
            next += spacing;
            std::this_thread::sleep_until(next);
        }
        const auto start = std::chrono::steady_clock::now();
        ok = exchange('F', nullptr);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    ok = ok && exchange('T', &after);
    close(fd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ok || before < 0 || after < before || us.empty())
        return result;
    std::sort(us.begin(), us.end());
    result.ok = true;
    result.childCpuUs = double(after - before) / 1000.0 / messages;
    result.medianRoundTripUs = us[us.size() / 2];
    return result;
}
