// tess-capture-helper: the only part of Tessaline that holds capture rights
// (cap_net_raw, given by tools/grant-capture.sh). The window starts it for
// the chosen adapter with its ends of socket pairs on descriptors 3 and 4,
// and exchanges the switch protocol's frames with it there. It trusts nothing
// it was started with: the environment is dropped before anything reads it,
// every other inherited descriptor above stderr is closed, and the command
// line must be a mode and a plain adapter name.

#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"
#include "CaptureRight.h"
#include "HelperArguments.h"
#include "HelperSocket.h"
#include "LiveCapture.h"
#include "CaptureLoop.h"
#include "SendLoop.h"

#include <net/if.h>
#include <pcap/pcap.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

// The mark tools/grant-capture.sh looks for before it installs a file as
// this helper.
[[gnu::used]] static const char kBuildMark[] = TESS_CAPTURE_HELPER_MARK;

int main(int argc, char **argv)
{
    using namespace CaptureHelperWire;
    clearenv();
    close_range(SendSocketFd + 1, ~0U, 0);
    std::signal(SIGPIPE, SIG_IGN);

    if (!IsWindowSocket(SocketFd)) {
        std::fprintf(stderr, "tess-capture-helper: started by Tessaline only (no socket on descriptor %d)\n",
                     SocketFd);
        return 2;
    }
    HelperArguments arguments;
    std::string reason;
    if (!ParseHelperArguments(argc, argv, arguments, reason)) {
        SendTextToWindow(SocketFd, Failed, reason);
        return 2;
    }
    if (arguments.sending) {
        close(SendSocketFd);   // a send helper takes its frames on its one socket
    } else if (!IsWindowSocket(SendSocketFd)) {
        SendTextToWindow(SocketFd, Failed, "no send socket on descriptor 4");
        return 2;
    }
    if (if_nametoindex(arguments.adapter.c_str()) == 0) {
        SendTextToWindow(SocketFd, Failed, "unknown adapter " + arguments.adapter);
        return 1;
    }
    pcap_t *capture = OpenLiveCapture(arguments.adapter.c_str(), arguments.sending, reason);
    if (!capture) {
        SendTextToWindow(SocketFd, Failed, arguments.adapter + ": " + reason);
        return 1;
    }
    if (!DropCaptureRight(reason)) {
        pcap_close(capture);
        SendTextToWindow(SocketFd, Failed, reason);
        return 1;
    }
    int status = 0;
    // Ready says which build this is: a window of another build does not
    // speak to it.
    if (SendToWindow(SocketFd, Ready, CaptureHelperBuild::Identity, sizeof CaptureHelperBuild::Identity - 1))
        status = arguments.sending ? RunSendLoop(capture, SocketFd, arguments.adapter)
                                   : RunCaptureLoop(capture, SocketFd, SendSocketFd, arguments.adapter);
    pcap_close(capture);
    return status;
}
