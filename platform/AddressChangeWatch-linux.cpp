/*
 * Lets a thread block on Linux until IPv4 addresses change or another thread cancels. Open
 * subscribes a netlink socket to address notices, and Wait polls it together with an eventfd and
 * counts what arrives, while Sleep polls the eventfd alone. Cancel sets a flag and makes the
 * eventfd readable; it is not read back, so later waits end at once too. Wait fails unless Open
 * has succeeded before it.
 */
#include "AddressChangeWatch.h"

#include <cerrno>
#include <cstdint>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// NLMSG_OK with its comparisons in one signedness (clang warns on the
// macro's mixed ones, since the length it is given is ours).
static bool MessageFits(const nlmsghdr *h, int remaining)
{
    // remaining must be signed: NLMSG_NEXT subtracts the length rounded up to 4, so a last message
    // of 18 bytes leaves -2. The minimum for nlmsg_len also stops a zero length from repeating the
    // same message forever.
    return remaining >= int(sizeof(nlmsghdr)) && h->nlmsg_len >= sizeof(nlmsghdr)
        && h->nlmsg_len <= unsigned(remaining);
}

AddressChangeWatch::AddressChangeWatch()
{
    m_cancelFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

AddressChangeWatch::~AddressChangeWatch()
{
    Close();
    if (m_cancelFd >= 0)
        close(m_cancelFd);
}

bool AddressChangeWatch::Open()
{
    Close();
    // Non-blocking, because Wait drains the socket until recvmsg reports that nothing is left.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR;
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void AddressChangeWatch::Close()
{
    // The exchange hands the descriptor to one caller only, so two calls at once cannot both close
    // it.
    const int fd = m_socket.exchange(-1);
    if (fd >= 0)
        close(fd);
}

AddressChangeWatch::EWait AddressChangeWatch::Wait(int &changes)
{
    changes = 0;
    if (m_cancelled.load())
        return kCancelled;
    const int socketFd = m_socket.load();
    if (socketFd < 0 || m_cancelFd < 0)
        return kFailed;
    for (;;) {
        pollfd fds[2] = {{socketFd, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return kFailed;
        }
        // Looked at before the socket, so a cancel wins over changes that arrived with it.
        if (fds[1].revents || m_cancelled.load())
            return kCancelled;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            // An overrun shows as a socket error; read it to learn which.
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(socketFd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == ENOBUFS) {
                // The number of lost notices is unknown, so one change stands for them. Messages
                // still queued are left for the next Wait.
                changes = 1;
                return kChanged;
            }
            if (!(fds[0].revents & POLLIN))
                return kFailed;
        }
        // Drain what is queued; one change per address message, whatever the
        // other messages of the group.
        alignas(nlmsghdr) char buffer[16384];
        for (;;) {
            sockaddr_nl from{};
            iovec io{buffer, sizeof buffer};
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            const ssize_t n = recvmsg(socketFd, &message, 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                if (errno == ENOBUFS) {
                    // Notices were dropped: at least one change went unseen.
                    ++changes;
                    continue;
                }
                // Changes already counted are reported first; a lasting failure shows in the next
                // Wait.
                return changes > 0 ? kChanged : kFailed;
            }
            if (n == 0)
                break;
            // Only the kernel speaks on this group; anything sent by a
            // process is not an address change.
            if (from.nl_pid != 0 || (message.msg_flags & MSG_TRUNC))
                continue;
            int remaining = static_cast<int>(n);
            for (nlmsghdr *h = reinterpret_cast<nlmsghdr *>(buffer); MessageFits(h, remaining);
                 h = NLMSG_NEXT(h, remaining)) {
                if (h->nlmsg_type == RTM_NEWADDR || h->nlmsg_type == RTM_DELADDR)
                    ++changes;
            }
        }
        // With nothing counted, as when a process sent the message, it goes back to poll.
        if (changes > 0)
            return kChanged;
    }
}

bool AddressChangeWatch::Sleep(int ms)
{
    if (m_cancelled.load())
        return false;
    if (m_cancelFd < 0) {
        // Without an eventfd nothing cuts the sleep short, and a cancel is noticed only
        // afterwards.
        usleep(static_cast<useconds_t>(ms) * 1000);
        return !m_cancelled.load();
    }
    pollfd fd{m_cancelFd, POLLIN, 0};
    // A signal starts the full time again, so the sleep can last longer than ms.
    while (poll(&fd, 1, ms) < 0 && errno == EINTR) {
    }
    return !m_cancelled.load();
}

void AddressChangeWatch::Cancel()
{
    // Set before the wake-up, because Sleep goes by the flag alone once poll returns.
    m_cancelled.store(true);
    if (m_cancelFd >= 0) {
        const uint64_t one = 1;
        const ssize_t written = write(m_cancelFd, &one, sizeof one);
        (void)written;
    }
}
