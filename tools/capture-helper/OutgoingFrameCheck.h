#pragma once

#include <string>

// Decides whether a frame from the window may go out: only what the switch
// protocol sends (to the management group, of its EtherType, from the
// adapter's own MAC, at most the largest management frame), so that holding
// this program is no general raw socket.
class OutgoingFrameCheck
{
public:
    explicit OutgoingFrameCheck(const std::string &adapter);
    ~OutgoingFrameCheck();
    OutgoingFrameCheck(const OutgoingFrameCheck &) = delete;
    OutgoingFrameCheck &operator=(const OutgoingFrameCheck &) = delete;

    // The adapter's MAC is read anew for every frame: it may change while
    // the helper runs, and the window follows the change.
    bool Allows(const unsigned char *frame, long length) const;

private:
    bool CurrentMac(unsigned char *mac) const;

    std::string m_adapter;
    int m_queryFd = -1;
};
