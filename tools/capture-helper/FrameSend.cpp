#include "FrameSend.h"

#include "CaptureHelperWire.h"
#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <pcap/pcap.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check)
{
    using namespace CaptureHelperWire;
    // The kind byte, then one byte more than the largest frame, so that a
    // longer one is seen as such even where MSG_TRUNC would not say its
    // length. An Unsent answer reuses the buffer: its result byte takes the
    // kind's place before the frame.
    unsigned char message[1 + MaxFrame + 1];
    const ssize_t length = recv(windowFd, message, sizeof message, MSG_TRUNC | MSG_DONTWAIT);
    if (length == 0)
        return FrameSendStep::Ended;
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? FrameSendStep::Nothing : FrameSendStep::Failed;
    const unsigned char answer = message[0];
    const unsigned char *frame = message + 1;
    const long frameLength = long(length) - 1;
    unsigned char result = SendRefused;
    if ((answer == AnswerAlways || answer == AnswerFailure) && check.Allows(frame, frameLength))
        result = pcap_inject(capture, frame, size_t(frameLength)) == int(frameLength) ? SendDone : SendError;
    if (answer != AnswerFailure)
        return SendToWindow(windowFd, Sent, &result, 1) ? FrameSendStep::Answered : FrameSendStep::Ended;
    if (result == SendDone)
        return FrameSendStep::Answered;
    message[0] = result;
    const size_t back = size_t(std::min<long>(frameLength, MaxFrame));
    return SendToWindow(windowFd, Unsent, message, 1 + back) ? FrameSendStep::Answered : FrameSendStep::Ended;
}
