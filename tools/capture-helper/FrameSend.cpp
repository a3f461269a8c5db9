/*
 * Takes one message from the window's socket, puts its frame to the outgoing check, injects it
 * through the capture and reports the result. The first byte of the message chooses the reply: a
 * Sent answer goes back here, while an Unsent one is only built for the caller to pass on.
 */
#include "FrameSend.h"

#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <pcap/pcap.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check, UnsentAnswer &unsent)
{
    using namespace CaptureHelperWire;
    // The kind byte, then one byte more than the largest frame, so that a
    // longer one is seen as such even where MSG_TRUNC would not say its
    // length.
    unsigned char message[1 + MaxFrame + 1];
    // MSG_TRUNC returns the message's full length even when it exceeds the buffer, so an oversized
    // frame fails the length check instead of going out cut short.
    const ssize_t length = recv(windowFd, message, sizeof message, MSG_TRUNC | MSG_DONTWAIT);
    if (length == 0)
        return FrameSendStep::Ended;
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? FrameSendStep::Nothing : FrameSendStep::Failed;
    const unsigned char answer = message[0];
    const unsigned char *frame = message + 1;
    const long frameLength = long(length) - 1;
    // Stays refused for an unknown answer byte too, which is then answered with Sent.
    unsigned char result = SendRefused;
    if ((answer == AnswerAlways || answer == AnswerFailure) && check.Allows(frame, frameLength))
        result = pcap_inject(capture, frame, size_t(frameLength)) == int(frameLength) ? SendDone : SendError;
    if (answer != AnswerFailure)
        return SendToWindow(windowFd, Sent, &result, 1) ? FrameSendStep::Answered : FrameSendStep::Ended;
    if (result == SendDone)
        return FrameSendStep::Answered;
    // The reported length can exceed what was read; the cap keeps the copy inside both buffers.
    const size_t back = size_t(std::min<long>(frameLength, MaxFrame));
    unsent.message[0] = Unsent;
    unsent.message[1] = result;
    std::memcpy(unsent.message + 2, frame, back);
    unsent.length = 2 + back;
    return FrameSendStep::Unsent;
}
