/*
 * Waits on the window's socket and has TakeOneSend deal with each wakeup; only an Unsent step
 * makes the loop itself send a message, from the buffer the two share.
 */
#include "SendLoop.h"

#include "ActivityWait.h"
#include "FrameSend.h"
#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <poll.h>

int RunSendLoop(pcap_t *capture, int windowFd, const std::string &adapter)
{
    const OutgoingFrameCheck check(adapter);
    struct pollfd wait = {windowFd, POLLIN, 0};
    UnsentAnswer unsent;
    for (;;) {
        if (WaitForActivity(&wait, 1) < 0)
            return 1;
        // POLLIN wins over a hangup reported with it, so messages still queued are taken before
        // the loop ends.
        if (!(wait.revents & POLLIN))
            return 0;   // hung up or failed, with nothing left to read
        switch (TakeOneSend(capture, windowFd, check, unsent)) {
        case FrameSendStep::Answered:
        case FrameSendStep::Nothing:
            break;
        case FrameSendStep::Unsent:
            if (!SendMessageToWindow(windowFd, unsent.message, unsent.length))
                return 0;
            break;
        case FrameSendStep::Ended:
            return 0;
        case FrameSendStep::Failed:
            return 1;
        }
    }
}
