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

int SendMessage(int fd, unsigned char kind, const void *data, size_t length, int flags)
{
    struct iovec parts[2] = {{&kind, 1}, {const_cast<void *>(data), length}};
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = length ? 2 : 1;
    for (;;) {
        if (sendmsg(fd, &message, MSG_NOSIGNAL | flags) >= 0)
            return 1;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

} // namespace

bool SendToWindow(int fd, unsigned char kind, const void *data, size_t length)
{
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
