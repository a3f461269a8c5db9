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

// How many frames one message may carry. Only a build for measuring sets it
// lower (one frame per message, as the helper passed them up before).
#ifndef TESS_CAPTURE_FRAMES_PER_MESSAGE
#define TESS_CAPTURE_FRAMES_PER_MESSAGE 1024
#endif

namespace {

using namespace CaptureHelperWire;

constexpr int kFramesPerMessage = TESS_CAPTURE_FRAMES_PER_MESSAGE;
// Frames taken from the ring before the loop looks at the window's sends
// again: a flood that never lets the ring empty must not keep a request's
// frame waiting.
constexpr int kFramesPerPass = 512;

// The Frames message being filled, and whether the window's side had no room
// for it. The relay never waits for that room: meanwhile the window's sends
// must still be answered, and the frames after it wait in the capture's
// ring, which is far larger.
struct Batch
{
    unsigned char data[MaxMessage];
    size_t length = 0;   // 0: empty; else the kind byte and the records
    int frames = 0;
    bool held = false;
};

enum class Relay { Going, Full, Ended };

Relay PassBatch(int frameFd, Batch &batch)
{
    const int sent = TrySendMessageToWindow(frameFd, batch.data, batch.length);
    if (sent < 0)
        return Relay::Ended;
    batch.held = sent == 0;
    if (batch.held)
        return Relay::Full;
    batch.length = 0;
    batch.frames = 0;
    return Relay::Going;
}

// The Unsent answers waiting for room on the window's side, oldest first.
// Sends are still taken meanwhile (else the window's queue of sends would
// fill and it would end a helper that works); an answer that finds this
// full is dropped, and its request fails at its own time-out, as it does
// for a reply that is lost. A few are enough: the window reads its side
// at once unless it is stalled.
class HeldUnsent
{
public:
    bool Empty() const { return m_count == 0; }
    // Those held go first, and may leave room for this one.
    Relay Add(int frameFd, const UnsentAnswer &answer)
    {
        if (Pass(frameFd) == Relay::Ended)
            return Relay::Ended;
        if (m_count < kSlots)
            m_slots[(m_first + m_count++) % kSlots] = answer;
        return Pass(frameFd);
    }
    Relay Pass(int frameFd)
    {
        while (m_count) {
            const UnsentAnswer &next = m_slots[m_first];
            const int sent = TrySendMessageToWindow(frameFd, next.message, next.length);
            if (sent < 0)
                return Relay::Ended;
            if (sent == 0)
                return Relay::Full;
            m_first = (m_first + 1) % kSlots;
            --m_count;
        }
        return Relay::Going;
    }

private:
    static constexpr size_t kSlots = 8;
    UnsentAnswer m_slots[kSlots];
    size_t m_first = 0;
    size_t m_count = 0;
};

struct PassState
{
    int frameFd;
    Batch *batch;
    pcap_t *capture;
    bool ended = false;
};

void TakeOne(u_char *user, const struct pcap_pkthdr *header, const u_char *data)
{
    PassState &state = *reinterpret_cast<PassState *>(user);
    Batch &batch = *state.batch;
    // A longer frame goes up as its first MaxFrame bytes, as the window reads
    // any frame: its message says its own length, and one that runs past
    // the cut does not decode.
    const bpf_u_int32 length = std::min<bpf_u_int32>(header->caplen, MaxFrame);
    if (length < HeaderLength || data[12] != EtherType0 || data[13] != EtherType1)
        return;
    // libpcap hands over no frame after a break; should one come, it is
    // dropped rather than written past the message's end.
    if (batch.held || batch.length + RecordHeader + length > sizeof batch.data)
        return;
    if (!batch.length) {
        batch.data[0] = Frames;
        batch.length = 1;
    }
    batch.data[batch.length] = (unsigned char)(length >> 8);
    batch.data[batch.length + 1] = (unsigned char)(length & 0xFF);
    std::memcpy(batch.data + batch.length + RecordHeader, data, length);
    batch.length += RecordHeader + length;
    ++batch.frames;
    // Sent once the next frame might not fit, so that a frame always does.
    if (batch.length + RecordHeader + MaxFrame <= sizeof batch.data && batch.frames < kFramesPerMessage)
        return;
    const Relay relay = PassBatch(state.frameFd, batch);
    if (relay == Relay::Going)
        return;
    state.ended = relay == Relay::Ended;
    pcap_breakloop(state.capture);
}

// The frames already in the ring, in as few messages as they fit, until it
// is empty, a pass's worth is taken or the window's side is full; what was
// gathered goes up when the ring is empty, so a frame that came alone is
// not kept waiting for others.
Relay PassFrames(pcap_t *capture, int frameFd, Batch &batch)
{
    PassState state{frameFd, &batch, capture};
    const int got = pcap_dispatch(capture, kFramesPerPass, TakeOne, reinterpret_cast<u_char *>(&state));
    if (state.ended)
        return Relay::Ended;
    if (batch.held)
        return Relay::Full;
    if (got < 0 && got != PCAP_ERROR_BREAK) {
        SendTextToWindow(frameFd, Failed, pcap_geterr(capture));
        return Relay::Ended;
    }
    return batch.length ? PassBatch(frameFd, batch) : Relay::Going;
}

} // namespace

int RunCaptureLoop(pcap_t *capture, int frameFd, int sendFd, const std::string &adapter)
{
    const OutgoingFrameCheck check(adapter);
    const int captureFd = pcap_get_selectable_fd(capture);
    struct pollfd waits[3] = {{captureFd, POLLIN, 0}, {frameFd, POLLIN, 0}, {sendFd, POLLIN, 0}};
    unsigned char ignored[64];
    Batch batch;
    UnsentAnswer made;
    HeldUnsent held;
    for (;;) {
        // With a message held, the capture waits until the window's side has
        // room: it leaves the poll altogether, since a failed capture (the
        // adapter down) reports POLLERR whatever it is asked for, and the
        // poll would come back at once for as long as the window does not
        // read. Held Unsent answers go up before any more frames.
        const bool holding = batch.held || !held.Empty();
        waits[0].fd = holding ? -1 : captureFd;
        waits[1].events = holding ? POLLIN | POLLOUT : POLLIN;
        if (WaitForActivity(waits, 3) < 0)
            return 1;
        if ((waits[1].revents | waits[2].revents) & (POLLHUP | POLLERR | POLLNVAL))
            return 0;
        if (waits[1].revents & POLLIN) {
            // The window sends nothing there; an empty read is its end closing.
            if (recv(frameFd, ignored, sizeof ignored, MSG_DONTWAIT) == 0)
                return 0;
        }
        Relay relay = Relay::Going;
        if (waits[2].revents & POLLIN) {
            const FrameSendStep step = TakeOneSend(capture, sendFd, check, made);
            if (step == FrameSendStep::Ended)
                return 0;
            if (step == FrameSendStep::Failed)
                return 1;
            if (step == FrameSendStep::Unsent)
                relay = held.Add(frameFd, made);
        }
        if (relay != Relay::Ended && (waits[1].revents & POLLOUT)) {
            relay = held.Pass(frameFd);
            if (relay == Relay::Going && batch.held)
                relay = PassBatch(frameFd, batch);
        }
        if (relay == Relay::Going && !batch.held && held.Empty()
            && (waits[0].revents & (POLLIN | POLLERR | POLLHUP)))
            relay = PassFrames(capture, frameFd, batch);
        if (relay == Relay::Ended)
            return 1;
    }
}
