#pragma once

#include <poll.h>

// Waits on the descriptors as poll() does, for as long as nothing comes: the
// kernel wakes the helper for each frame and each send. A look that kept
// polling after a frame would buy microseconds against an emulator on
// loopback, nothing against a switch that answers in milliseconds, and cost
// a core at every burst. The poll() result, never 0; the descriptors'
// revents are set as by poll().
int WaitForActivity(struct pollfd *fds, nfds_t count);
