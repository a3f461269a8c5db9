#pragma once

// What the window and its capture helper (tools/capture-helper/) say to each
// other over their socket pair. Header-only and free of Qt: the helper
// includes it too.
//
// The helper is started as `tess-capture-helper capture|send <adapter>`
// with its end of a SOCK_SEQPACKET pair on descriptor SocketFd, and in
// capture mode the end of a second pair on SendSocketFd. Every message from
// the helper starts with a kind byte. Its first message, on SocketFd, is
// Ready + its build's identity (CaptureHelperBuild.h, which the window
// checks), or Failed with a reason after which it ends. A capture helper then
// passes up the captured frames of the management EtherType on SocketFd as
// Frames messages: the kind byte, then one or more records of a two-byte
// length (high byte first) and the frame (header included, a longer one cut
// to its first MaxFrame bytes), at most MaxMessage
// bytes in all. It puts in one message what its capture held when it woke,
// so that a flood costs one message (and one wake-up of the window) for
// many frames, while a frame that comes alone goes up alone at once. It
// sends Failed with the reason if its capture fails. On the send socket
// (SendSocketFd for a capture helper, SocketFd for a send helper) it takes
// one frame per message from the window:
// AnswerAlways + the whole frame, answered there with Sent + a SendResult
// byte, or AnswerFailure + the frame, answered only when the frame did not go
// out, with Unsent + a SendResult byte + the frame. The window asks the
// latter for a frame whose reply it awaits: the reply says the frame went,
// and the window is not woken once more for the word. A capture helper sends
// Unsent among the frames on SocketFd, where the window's reader of replies
// looks anyway (it holds a few while the window's side is full and drops
// any more: their requests fail at their own time-out); only a send helper
// answers it on its one socket. The helper ends when the window closes an
// end.
namespace CaptureHelperWire {

constexpr const char *ProgramName = "tess-capture-helper";
constexpr const char *CaptureMode = "capture";
constexpr const char *SendMode = "send";
constexpr int SocketFd = 3;
constexpr int SendSocketFd = 4;

constexpr int HeaderLength = 14;
constexpr int MaxPayload = 1600;
constexpr int MaxFrame = HeaderLength + MaxPayload;
constexpr int RecordHeader = 2;
// A Frames message, its kind byte included.
constexpr int MaxMessage = 64 * 1024;
constexpr unsigned char EtherType0 = 0xE8;
constexpr unsigned char EtherType1 = 0x12;
// The one destination the helper sends to: the switches' management group.
constexpr unsigned char Destination[6] = {0x03, 0x4B, 0x58, 0x00, 0xE8, 0x12};

enum Kind : unsigned char {
    Ready = 'R',
    Failed = 'E',
    Frames = 'F',
    Sent = 'A',
    Unsent = 'U',
};

// What the window asks of the answer to a frame it hands over.
enum Answer : unsigned char {
    AnswerAlways = 'S',
    AnswerFailure = 'Q',
};

enum SendResult : unsigned char {
    SendDone = 0,
    SendRefused = 1,   // not a frame the helper sends: nothing went out
    SendError = 2,     // the adapter did not take it
};

} // namespace CaptureHelperWire
