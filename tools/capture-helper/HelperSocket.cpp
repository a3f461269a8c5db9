/*
 * Sends messages to the window over a socket that keeps message boundaries. The public functions
 * differ in whether they wait and in whether the kind byte is separate or already in front; all
 * end in one sendmsg() loop, whose three-way result the waiting forms reduce to a bool.
 */
#include "HelperSocket.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>

bool IsWindowSocket(int fd)
{
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

namespace {

// Gives 1 when sent, 0 when there is no room, -1 on any other error; an interrupted call is
// repeated.
int SendParts(int fd, struct iovec *parts, size_t count, int flags)
{
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
        // MSG_NOSIGNAL turns a closed peer into an error return; without it SIGPIPE would by
        // default end the process.
        if (sendmsg(fd, &message, MSG_NOSIGNAL | flags) >= 0)
            return 1;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

int SendMessage(int fd, unsigned char kind, const void *data, size_t length, int flags)
{
    struct iovec parts[2] = {{&kind, 1}, {const_cast<void *>(data), length}};
    // With no bytes to add, the kind byte goes alone and the data pointer is not used.
    return SendParts(fd, parts, length ? 2 : 1, flags);
}

int SendWhole(int fd, const unsigned char *message, size_t length, int flags)
{
    struct iovec part = {const_cast<unsigned char *>(message), length};
    return SendParts(fd, &part, 1, flags);
}

} // namespace

bool SendToWindow(int fd, unsigned char kind, const void *data, size_t length)
{
    // A 0, possible if the descriptor itself is non-blocking, counts as false too.
    return SendMessage(fd, kind, data, length, 0) > 0;
}

int TrySendToWindow(int fd, unsigned char kind, const void *data, size_t length)
{
    return SendMessage(fd, kind, data, length, MSG_DONTWAIT);
}

bool SendTextToWindow(int fd, unsigned char kind, const std::string &text)
{
    return SendToWindow(fd, kind, text.data(), text.size());
}

bool SendMessageToWindow(int fd, const unsigned char *message, size_t length)
{
    return SendWhole(fd, message, length, 0) > 0;
}

int TrySendMessageToWindow(int fd, const unsigned char *message, size_t length)
{
    return SendWhole(fd, message, length, MSG_DONTWAIT);
}
