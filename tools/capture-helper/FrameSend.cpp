#include "FrameSend.h"

#include "CaptureHelperWire.h"
#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <pcap/pcap.h>
#include <sys/socket.h>

#include <cerrno>

FrameSendStep TakeOneSend(pcap_t *capture, int windowFd, const OutgoingFrameCheck &check)
{
    using namespace CaptureHelperWire;
    // One byte more than the largest frame, so that a longer one is seen as
    // such even where MSG_TRUNC would not say its length.
    unsigned char frame[MaxFrame + 1];
    const ssize_t length = recv(windowFd, frame, sizeof frame, MSG_TRUNC | MSG_DONTWAIT);
    if (length == 0)
        return FrameSendStep::Ended;
    if (length < 0)
        return errno == EAGAIN || errno == EINTR ? FrameSendStep::Nothing : FrameSendStep::Failed;
    unsigned char result = SendRefused;
    if (check.Allows(frame, long(length)))
        result = pcap_inject(capture, frame, size_t(length)) == int(length) ? SendDone : SendError;
    return SendToWindow(windowFd, Sent, &result, 1) ? FrameSendStep::Answered : FrameSendStep::Ended;
}
