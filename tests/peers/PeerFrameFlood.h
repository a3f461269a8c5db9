#pragma once

#include <QByteArray>

#include <atomic>
#include <functional>
#include <thread>

class NetnsVethPair;

// A raw packet socket on the far end of the pair, opened inside its
// namespace (ETH_P_ALL: it sees what the peer end sends and receives); -1
// when it cannot be had.
int OpenPeerSocket(const NetnsVethPair &pair);

// A search reply as a switch on the far end sent it, seen there while
// `search` (which starts a search from the near end) runs; empty when none
// came within `timeoutMs`. What a replaying host floods the segment with.
QByteArray RecordSearchReply(const NetnsVethPair &pair, const std::function<bool()> &search, int timeoutMs);

// Sends one frame over and over from the far end of the pair, at about
// `perSecond` frames a second, on a thread of its own until Stop or the
// destructor; a flood from the switch side of the adapter.
class PeerFrameFlood
{
public:
    PeerFrameFlood() = default;
    ~PeerFrameFlood();
    PeerFrameFlood(const PeerFrameFlood &) = delete;
    PeerFrameFlood &operator=(const PeerFrameFlood &) = delete;

    bool Start(const NetnsVethPair &pair, const QByteArray &frame, int perSecond);
    void Stop();
    // Frames handed to the far end so far.
    long long Sent() const { return m_sent.load(); }

private:
    void Run(QByteArray frame, int perSecond);

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_sent{0};
};
