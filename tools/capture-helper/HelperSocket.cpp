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

bool SendToWindow(int fd, unsigned char kind, const void *data, size_t length)
{
    struct iovec parts[2] = {{&kind, 1}, {const_cast<void *>(data), length}};
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = length ? 2 : 1;
    // Blocks while the window's side is full: the frames wait in the
    // capture's ring meanwhile, which is far larger than the socket's.
    for (;;) {
        if (sendmsg(fd, &message, MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool SendTextToWindow(int fd, unsigned char kind, const std::string &text)
{
    return SendToWindow(fd, kind, text.data(), text.size());
}
