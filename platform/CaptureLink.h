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
    virtual std::string Reason() const = 0;
};

using CaptureLinkOpener = std::function<std::unique_ptr<CaptureLink>(const char *device, CaptureLink::Use use,
                                                                     std::string &reason)>;

// Opens a link on the device, through the capture helper unless a benchmark
// has set another opener; null, with the reason, when it cannot.
std::unique_ptr<CaptureLink> OpenCaptureLink(const char *device, CaptureLink::Use use, std::string &reason);

// For benchmarks that measure the link against an in-process capture; an
// empty opener restores the helper. Process-wide, set while no link opens.
void SetCaptureLinkOpener(CaptureLinkOpener opener);
