/*
 * Works on the far end of the pair through raw packet sockets, without a helper process.
 * OpenPeerSocket gives both users their socket: RecordSearchReply listens on it for one frame, and
 * PeerFrameFlood sends a given frame on it from its own thread. The flood's thread uses the socket
 * without a lock, so Stop joins it before closing.
 */
#include "PeerFrameFlood.h"

#include "NetnsVethPair.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

int OpenPeerSocket(const NetnsVethPair &pair)
{
    // Kept as the way back: setns below moves the calling thread, which must return to its own
    // namespace.
    const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int peer = open(QByteArray("/run/netns/" + pair.Namespace().toLatin1()).constData(), O_RDONLY | O_CLOEXEC);
    int fd = -1;
    if (home >= 0 && peer >= 0 && setns(peer, CLONE_NEWNET) == 0) {
        fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll at = {};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_ALL);
        at.sll_ifindex = int(if_nametoindex(pair.PeerInterface().toLatin1().constData()));
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0) {
            close(fd);
            fd = -1;
        }
        // A socket stays in the namespace it was created in, so it keeps working on the far end
        // after the thread has gone back.
        setns(home, CLONE_NEWNET);
    }
    if (home >= 0)
        close(home);
    if (peer >= 0)
        close(peer);
    return fd;
}

QByteArray RecordSearchReply(const NetnsVethPair &pair, const std::function<bool()> &search, int timeoutMs)
{
    // Opened before the search starts, so that even an immediate reply is caught.
    const int peer = OpenPeerSocket(pair);
    if (peer < 0 || !search()) {
        if (peer >= 0)
            close(peer);
        return QByteArray();
    }
    QByteArray reply;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Worked out anew in each round, so that unrelated frames cannot extend the total wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd wait = {peer, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, int(left.count())) <= 0)
            break;
        char frame[2048];
        const ssize_t got = recv(peer, frame, sizeof frame, 0);
        // To the replies' group (its last byte 0x13), of the management EtherType.
        if (got > 14 && frame[5] == 0x13 && frame[12] == char(0xE8) && frame[13] == 0x12) {
            reply = QByteArray(frame, int(got));
            break;
        }
    }
    close(peer);
    return reply;
}

PeerFrameFlood::~PeerFrameFlood() { Stop(); }

bool PeerFrameFlood::Start(const NetnsVethPair &pair, const QByteArray &frame, int perSecond)
{
    // Ends a running flood first, since its thread still uses the old socket.
    Stop();
    m_fd = OpenPeerSocket(pair);
    // A frame needs at least its 14-byte Ethernet header. A socket opened before a refusal stays
    // in m_fd until the next Stop.
    if (m_fd < 0 || frame.size() < 14 || perSecond < 1)
        return false;
    // It only sends: a socket that receives nothing keeps its buffer empty.
    const int none = 0;
    setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &none, sizeof none);
    m_stop = false;
    m_sent = 0;
    m_thread = std::thread(&PeerFrameFlood::Run, this, frame, perSecond);
    return true;
}

void PeerFrameFlood::Stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// In steps of a millisecond: each sends what the rate owes by then, so that
// a step the machine delayed is made up in the next.
void PeerFrameFlood::Run(QByteArray frame, int perSecond)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (!m_stop.load()) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Counted from the start, so rounding does not add up: at 5000 a second, 50 frames are
        // owed after 10 ms, and if 42 went out, this step sends 8.
        const long long owed = (long long)(seconds * perSecond);
        while (m_sent.load() < owed && !m_stop.load()) {
            if (send(m_fd, frame.constData(), size_t(frame.size()), 0) != frame.size())
                break;   // the peer end's queue is full: the next step tries again
            ++m_sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
