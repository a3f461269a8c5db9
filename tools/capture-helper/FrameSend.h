#pragma once

struct pcap;
typedef struct pcap pcap_t;

class OutgoingFrameCheck;

enum class FrameSendStep {
    Answered,   // a frame was taken, sent or not, and its answer given
    Nothing,    // nothing waiting
    Ended,      // the window's end of the socket is gone
    Failed,     // the socket failed
};

// Takes one frame the window hands over on `windowFd`, sends it if the
// switch protocol may send it, and answers with Sent and the result.
FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check);
