/*
 * Hands each open to the process-wide opener when one is set, else to the capture helper.
 */
#include "CaptureLink.h"

#include "CaptureHelperLink.h"

namespace {

CaptureLinkOpener &Opener()
{
    static CaptureLinkOpener opener;
    return opener;
}

} // namespace

std::unique_ptr<CaptureLink> OpenCaptureLink(const char *device, CaptureLink::Use use, std::string &reason,
                                             CaptureLink::Failure *failure)
{
    // Written before either path runs, so an opener that gives only a reason still leaves a
    // defined value.
    if (failure)
        *failure = CaptureLink::Failure::Other;
    if (const CaptureLinkOpener &opener = Opener())
        return opener(device, use, reason, failure);
    return CaptureHelperLink::Start(device, use, reason, failure);
}

void SetCaptureLinkOpener(CaptureLinkOpener opener) { Opener() = std::move(opener); }
