#pragma once

struct pcap;
typedef struct pcap pcap_t;

class OutgoingFrameCheck;

enum class FrameSendStep {
    Answered,   // a frame was taken, sent or not, and answered as asked
    Nothing,    // nothing waiting
    Ended,      // the window's end of the socket is gone
    Failed,     // the socket failed
};

// Takes one frame the window hands over on `windowFd`, sends it if the
// switch protocol may send it, and answers as the window asked: always with
// Sent and the result, or only when it did not go out, with Unsent.
FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check);
