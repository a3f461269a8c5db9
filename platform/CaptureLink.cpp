#include "CaptureLink.h"

#include "CaptureHelperLink.h"

namespace {

CaptureLinkOpener &Opener()
{
    static CaptureLinkOpener opener;
    return opener;
}

} // namespace

std::unique_ptr<CaptureLink> OpenCaptureLink(const char *device, CaptureLink::Use use, std::string &reason)
{
    if (const CaptureLinkOpener &opener = Opener())
        return opener(device, use, reason);
    return CaptureHelperLink::Start(device, use, reason);
}

void SetCaptureLinkOpener(CaptureLinkOpener opener) { Opener() = std::move(opener); }
