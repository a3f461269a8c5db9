/*
 * Passes captured frames of one EtherType from a pcap handle up to the window's socket. Each
 * wakeup looks at the window first, then drains the capture until the library has no more to give,
 * telling the shared ActivityWait of every frame passed on. A closed window ends the loop with 0;
 * a failed wait, capture or send ends it with 1.
 */
#include "ReceiveLoop.h"

#include "ActivityWait.h"
#include "CaptureHelperWire.h"
#include "HelperSocket.h"

#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace {

// Frames already in the library's buffer; false once the capture failed or
// the window's end is gone.
bool PassFrames(pcap_t *capture, int windowFd, ActivityWait &wait)
{
    using namespace CaptureHelperWire;
    for (;;) {
        struct pcap_pkthdr *header = nullptr;
        const u_char *data = nullptr;
        const int got = pcap_next_ex(capture, &header, &data);
        if (got == 0)
            return true;
        if (got < 0) {
            SendTextToWindow(windowFd, Failed, pcap_geterr(capture));
            return false;
        }
        const bpf_u_int32 length = std::min<bpf_u_int32>(header->caplen, MaxFrame);
        // The length test comes first: a frame captured short may have no bytes 12 and 13 to read.
        if (length < HeaderLength || data[12] != EtherType0 || data[13] != EtherType1)
            continue;
        if (!SendToWindow(windowFd, Frame, data, length))
            return false;
        wait.Active();
    }
}

} // namespace

int RunReceiveLoop(pcap_t *capture, int windowFd)
{
    struct pollfd waits[2] = {{pcap_get_selectable_fd(capture), POLLIN, 0}, {windowFd, POLLIN, 0}};
    unsigned char ignored[64];
    ActivityWait wait;
    for (;;) {
        if (wait.Wait(waits, 2) < 0)
            return 1;
        // Looked at before the capture, so a window already gone gives 0 and not the 1 of a failed
        // send.
        if (waits[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return 0;
        if (waits[1].revents & POLLIN) {
            // The window sends nothing here; an empty read is its end closing.
            if (recv(windowFd, ignored, sizeof ignored, MSG_DONTWAIT) == 0)
                return 0;
        }
        if (waits[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            if (!PassFrames(capture, windowFd, wait))
                return 1;
        }
    }
}
