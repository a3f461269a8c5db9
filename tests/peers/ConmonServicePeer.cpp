/*
 * Runs a ConmonService behind a UDP socket on a thread of its own and lets test code drive it and
 * read its log. Opening makes the socket and an eventfd; the loop then polls both, passes
 * datagrams to the service and sends what has fallen due. Commands run on the caller's thread,
 * kept apart from the loop by m_mutex, and wake it afterwards. Pausing ends the thread and closes
 * the descriptors but keeps the service; stopping drops the service too, while the log remains.
 */
#include "ConmonServicePeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>

ConmonServicePeer::~ConmonServicePeer() { Stop(); }

bool ConmonServicePeer::Open(uint16_t port, std::string *error)
{
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, m_address.c_str(), &local.sin_addr) != 1) {
        *error = "bad address " + m_address;
        return false;
    }
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    socklen_t length = sizeof local;
    if (m_socket < 0 || m_wake < 0 || bind(m_socket, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || getsockname(m_socket, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        *error = "cannot open the service socket on " + m_address + ":" + std::to_string(port) + ": "
                 + std::strerror(errno);
        // Comes after the error text is built, because closing descriptors could overwrite errno.
        StopThread();
        return false;
    }
    // getsockname has put the real port in place of a requested 0; Resume needs it to return to
    // the same port.
    m_port = ntohs(local.sin_port);
    return true;
}

bool ConmonServicePeer::Start(uint16_t port, std::string *error, const std::string &address)
{
    Stop();
    m_address = address;
    if (!Open(port, error)) {
        Stop();
        return false;
    }
    // The callback takes no lock because commands and datagrams reach the service with m_mutex
    // already held, and locking it again would deadlock.
    m_service.reset(new ConmonService(m_socket, [this](const std::string &line) { m_log.push_back(line); }));
    m_stop = false;
    m_thread = std::thread(&ConmonServicePeer::Run, this);
    return true;
}

void ConmonServicePeer::Pause() { StopThread(); }

bool ConmonServicePeer::Resume(std::string *error)
{
    if (!m_service || m_thread.joinable()) {
        *error = "not paused";
        return false;
    }
    // A failed Open leaves m_port and the service as they were, so Resume can be tried again.
    if (!Open(m_port, error))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_service->Restarted(m_socket);
    }
    m_stop = false;
    m_thread = std::thread(&ConmonServicePeer::Run, this);
    return true;
}

// Ends the thread and closes the sockets; the service stays.
void ConmonServicePeer::StopThread()
{
    if (m_thread.joinable()) {
        // The flag is set before the wake-up so that the woken loop sees it. The caller must not
        // hold m_mutex: the loop may need it once more before testing the flag, and the join would
        // then wait forever.
        m_stop = true;
        Wake();
        m_thread.join();
    }
    if (m_socket >= 0)
        close(m_socket);
    if (m_wake >= 0)
        close(m_wake);
    m_socket = m_wake = -1;
}

void ConmonServicePeer::Stop()
{
    StopThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_service.reset();
}

void ConmonServicePeer::Wake()
{
    const uint64_t one = 1;
    if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
        // The counter is full, so the loop is due to wake anyway.
    }
}

std::string ConmonServicePeer::Command(const std::string &line)
{
    std::string answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_service)
            return "error: not started";
        answer = m_service->HandleCommand(line);
    }
    // The loop may be asleep on a timeout worked out before this command; waking it makes it ask
    // SendDue again.
    Wake();
    return answer;
}

void ConmonServicePeer::Run()
{
    static thread_local uint8_t datagram[65536];
    int timeout = -1;
    while (!m_stop) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // An interrupted poll leaves both revents at 0, so the pass skips reading and goes on to
        // SendDue.
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            if (read(m_wake, &count, sizeof count) < 0) {
                // Nothing to take: another wake-up came first.
            }
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (fds[0].revents & POLLIN) {
            // Drains the socket, so one poll serves a burst. MSG_DONTWAIT ends the loop when the
            // queue is empty instead of blocking with the mutex held.
            for (;;) {
                sockaddr_in from = {};
                socklen_t fromLength = sizeof from;
                const ssize_t n = recvfrom(m_socket, datagram, sizeof datagram, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (n < 0)
                    break;
                m_service->HandleDatagram(datagram, size_t(n), from);
            }
        }
        timeout = m_service->SendDue();
    }
}

std::vector<std::string> ConmonServicePeer::Log() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::vector<std::string>(m_log.begin() + long(std::min(m_mark, m_log.size())), m_log.end());
}

int ConmonServicePeer::Count(const std::string &pattern) const
{
    const std::regex re(pattern);
    int n = 0;
    for (const std::string &line : Log())
        if (std::regex_search(line, re))
            ++n;
    return n;
}

bool ConmonServicePeer::WaitFor(const std::string &pattern, int count, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Counts before looking at the clock, so a timeout of 0 still gets one count. The mutex is
    // free during the sleep, which lets the loop add lines.
    while (Count(pattern) < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void ConmonServicePeer::MarkLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mark = m_log.size();
}
