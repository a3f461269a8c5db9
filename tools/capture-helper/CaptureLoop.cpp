#include "CaptureLoop.h"

#include "ActivityWait.h"
#include "CaptureHelperWire.h"
#include "FrameSend.h"
#include "HelperSocket.h"
#include "OutgoingFrameCheck.h"

#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// A frame the window's side had no room for yet. The relay never waits for
// that room: meanwhile the window's sends must still be answered, and the
// frames after it wait in the capture's ring, which is far larger.
struct HeldFrame
{
    unsigned char data[CaptureHelperWire::MaxFrame];
    size_t length = 0;
};

enum class Relay { Going, Full, Ended };

Relay PassHeld(int frameFd, HeldFrame &held)
{
    const int sent = TrySendToWindow(frameFd, CaptureHelperWire::Frame, held.data, held.length);
    if (sent < 0)
        return Relay::Ended;
    if (sent == 0)
        return Relay::Full;
    held.length = 0;
    return Relay::Going;
}

struct PassState
{
    int frameFd;
    HeldFrame *held;
    pcap_t *capture;
    bool ended = false;
};

void PassOne(u_char *user, const struct pcap_pkthdr *header, const u_char *data)
{
    using namespace CaptureHelperWire;
    PassState &state = *reinterpret_cast<PassState *>(user);
    const bpf_u_int32 length = std::min<bpf_u_int32>(header->caplen, MaxFrame);
    if (length < HeaderLength || data[12] != EtherType0 || data[13] != EtherType1)
        return;
    const int sent = TrySendToWindow(state.frameFd, Frame, data, length);
    if (sent > 0)
        return;
    if (sent == 0) {
        std::memcpy(state.held->data, data, length);
        state.held->length = length;
    } else {
        state.ended = true;
    }
    pcap_breakloop(state.capture);
}

// The frames already in the library's buffer, until it is empty or the
// window's side is full. One dispatch takes them all: asking for frame after
// frame would cost one more look at the empty ring each time.
Relay PassFrames(pcap_t *capture, int frameFd, HeldFrame &held)
{
    PassState state{frameFd, &held, capture};
    const int got = pcap_dispatch(capture, -1, PassOne, reinterpret_cast<u_char *>(&state));
    if (state.ended)
        return Relay::Ended;
    if (held.length)
        return Relay::Full;
    if (got < 0 && got != PCAP_ERROR_BREAK) {
        SendTextToWindow(frameFd, CaptureHelperWire::Failed, pcap_geterr(capture));
        return Relay::Ended;
    }
    return Relay::Going;
}

} // namespace

int RunCaptureLoop(pcap_t *capture, int frameFd, int sendFd, const std::string &adapter)
{
    const OutgoingFrameCheck check(adapter);
    const int captureFd = pcap_get_selectable_fd(capture);
    struct pollfd waits[3] = {{captureFd, POLLIN, 0}, {frameFd, POLLIN, 0}, {sendFd, POLLIN, 0}};
    unsigned char ignored[64];
    HeldFrame held;
    for (;;) {
        // With a frame held, the capture waits until the window's side has
        // room: it leaves the poll altogether, since a failed capture (the
        // adapter down) reports POLLERR whatever it is asked for, and the
        // poll would come back at once for as long as the window does not
        // read.
        waits[0].fd = held.length ? -1 : captureFd;
        waits[1].events = held.length ? POLLIN | POLLOUT : POLLIN;
        if (WaitForActivity(waits, 3) < 0)
            return 1;
        if ((waits[1].revents | waits[2].revents) & (POLLHUP | POLLERR | POLLNVAL))
            return 0;
        if (waits[1].revents & POLLIN) {
            // The window sends nothing there; an empty read is its end closing.
            if (recv(frameFd, ignored, sizeof ignored, MSG_DONTWAIT) == 0)
                return 0;
        }
        if (waits[2].revents & POLLIN) {
            const FrameSendStep step = TakeOneSend(capture, sendFd, check);
            if (step == FrameSendStep::Ended)
                return 0;
            if (step == FrameSendStep::Failed)
                return 1;
        }
        Relay relay = Relay::Going;
        if (held.length && (waits[1].revents & POLLOUT))
            relay = PassHeld(frameFd, held);
        if (relay == Relay::Going && !held.length && (waits[0].revents & (POLLIN | POLLERR | POLLHUP)))
            relay = PassFrames(capture, frameFd, held);
        if (relay == Relay::Ended)
            return 1;
    }
}
