#pragma once

#include <cstddef>
#include <string>

// The helper's end of the window's socket pair.

// True when the descriptor is a connected SOCK_SEQPACKET socket, the only
// kind the window hands over (a message never splits or merges there).
bool IsWindowSocket(int fd);

// One message: the kind byte, then the bytes. False when the window's end is
// gone; waits while its side is full.
bool SendToWindow(int fd, unsigned char kind, const void *data, size_t length);
// The same without waiting: 1 sent, 0 the window's side is full, -1 gone.
int TrySendToWindow(int fd, unsigned char kind, const void *data, size_t length);
// A message already made, its kind byte first: as the two above.
bool SendMessageToWindow(int fd, const unsigned char *message, size_t length);
int TrySendMessageToWindow(int fd, const unsigned char *message, size_t length);
bool SendTextToWindow(int fd, unsigned char kind, const std::string &text);
