#pragma once

#include <poll.h>

// Waits on the descriptors as poll() does, but for a short while after the
// last frame it keeps looking instead of sleeping: the switch protocol goes
// in request and reply, so the next frame comes within a round trip, and a
// sleeping helper would add a wake-up to each (on a loaded machine that costs
// more than the round trip). Idle, it sleeps until something comes.
class ActivityWait
{
public:
    // The poll() result; the descriptors' revents are set as by poll().
    int Wait(struct pollfd *fds, nfds_t count);
    // A frame was handled just now.
    void Active();

private:
    long long m_activeUntilNs = 0;
};
