#include "SendLoop.h"

#include "ActivityWait.h"
#include "CaptureHelperWire.h"
#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

int RunSendLoop(pcap_t *capture, int windowFd, const std::string &adapter)
{
    using namespace CaptureHelperWire;
    const OutgoingFrameCheck check(adapter);
    // One byte more than the largest frame, so that a longer one is seen as
    // such even where MSG_TRUNC would not say its length.
    unsigned char frame[MaxFrame + 1];
    struct pollfd wait = {windowFd, POLLIN, 0};
    ActivityWait activity;
    for (;;) {
        if (activity.Wait(&wait, 1) < 0)
            return 1;
        if (!(wait.revents & POLLIN))
            return 0;   // hung up or failed, with nothing left to read
        const ssize_t length = recv(windowFd, frame, sizeof frame, MSG_TRUNC | MSG_DONTWAIT);
        if (length == 0)
            return 0;
        if (length < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return 1;
        }
        unsigned char result = SendRefused;
        if (check.Allows(frame, long(length)))
            result = pcap_inject(capture, frame, size_t(length)) == int(length) ? SendDone : SendError;
        if (!SendToWindow(windowFd, Sent, &result, 1))
            return 0;
        activity.Active();
    }
}
