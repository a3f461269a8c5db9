#pragma once

#include "CaptureHelperWire.h"

#include <cstddef>

struct pcap;
typedef struct pcap pcap_t;

class OutgoingFrameCheck;

enum class FrameSendStep {
    Answered,   // a frame was taken, sent or not, and answered as asked
    Unsent,     // a frame asked to be answered only if it did not go out did not
    Nothing,    // nothing waiting
    Ended,      // the window's end of the socket is gone
    Failed,     // the socket failed
};

// The Unsent answer to a frame that did not go out: the kind byte, the
// result and the frame, for the caller to pass where the window looks.
struct UnsentAnswer
{
    unsigned char message[2 + CaptureHelperWire::MaxFrame];
    size_t length = 0;
};

// Takes one frame the window hands over on `windowFd`, sends it if the
// switch protocol may send it, and answers as the window asked: always with
// Sent and the result on `windowFd`, or only when it did not go out, with
// Unsent, made in `unsent` (the step says so).
FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check, UnsentAnswer &unsent);
