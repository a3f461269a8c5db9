#pragma once

#include <functional>
#include <memory>
#include <string>

// The window's way to the frames of one adapter: a capture helper process
// (CaptureHelperLink.h) holds the rights, the window holds descriptors. A
// Capture link receives and sends; a Send link only sends. One thread may
// Read while another Sends.
class CaptureLink
{
public:
    enum class Use { Capture, Send };
    enum class SendResult { Sent, Refused, Failed };
    // What kept a link from opening, as far as the user can mend it: this
    // user may not capture, this user may but only from a login made after
    // the grant, there is no helper to start, the installed helper is of
    // another build, the adapter is not there, the helper stopped answering
    // and was ended (a new one is started), helpers stopped answering at
    // several starts in a row (new ones are started less and less often), or
    // something else (the reason says what).
    enum class Failure {
        Other, NoRight, NewLoginNeeded, NoHelper, OtherBuild, NoAdapter, StoppedAnswering, KeepsStopping
    };

    virtual ~CaptureLink() = default;

    // Readable (or hung up) when a frame is there to Read; for ppoll.
    virtual int Descriptor() const = 0;
    // One received frame (header included) into `frame`, cut at `capacity`:
    // its length; 0 when none is waiting; -1 once the link has ended (the
    // helper died or its capture failed: Reason says which). A Send link
    // never has one.
    virtual int Read(unsigned char *frame, int capacity) = 0;
    // One whole frame out. Refused leaves the link as it was; Failed means
    // it is no longer any good.
    virtual SendResult Send(const unsigned char *frame, int length) = 0;
    // A frame whose reply the caller awaits: Sent once it is handed over,
    // without waiting for word that it went out (the reply says so). A frame
    // that then does not go out is met by Read among the received frames
    // and kept for TakeUnsent. A link without a reader of its own (a Send
    // link) sends and answers at once, as Send.
    virtual SendResult SendAwaitingReply(const unsigned char *frame, int length) { return Send(frame, length); }
    // A frame handed to SendAwaitingReply that did not go out (header
    // included) into `frame`, cut at `capacity`: its length; 0 when Read has
    // met none. For the thread that Reads, after each Read.
    virtual int TakeUnsent(unsigned char *frame, int capacity)
    {
        (void)frame;
        (void)capacity;
        return 0;
    }
    virtual std::string Reason() const = 0;
    // True once the link ended because its helper stopped answering (a send
    // it did not take or answer in time): the helper was ended then, so that
    // a new one can take the adapter. Nothing on the wire says so.
    virtual bool StoppedAnswering() const { return false; }
};

using CaptureLinkOpener = std::function<std::unique_ptr<CaptureLink>(const char *device, CaptureLink::Use use,
                                                                     std::string &reason, CaptureLink::Failure *failure)>;

// Opens a link on the device, through the capture helper unless another
// opener is set; null, with the reason (and, when asked, what kept
// it from opening), when it cannot.
std::unique_ptr<CaptureLink> OpenCaptureLink(const char *device, CaptureLink::Use use, std::string &reason,
                                             CaptureLink::Failure *failure = nullptr);

// For benchmarks that measure the link against an in-process capture, and
// tests that count the opens; an empty opener restores the helper. An opener
// may leave `failure` (null when not asked) as it is, Other. Process-wide,
// set while no link opens.
void SetCaptureLinkOpener(CaptureLinkOpener opener);
