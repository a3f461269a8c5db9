// For tst_CaptureHelper: a capture helper whose Frames message holds a bad
// record, as the window's reader must take it. It says Ready with this
// build's identity, then sends a whole frame (whose bytes stay in the
// reader's buffer, where a record read past its message would find them),
// the bad message the adapter argument names, and a last good one; then it
// waits for the window's end.
#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace CaptureHelperWire;

namespace {

using Message = std::vector<unsigned char>;

// A record that says `said` bytes and carries `bytes`.
void Record(Message &message, size_t said, const std::string &bytes)
{
    message.push_back((unsigned char)(said >> 8));
    message.push_back((unsigned char)(said & 0xFF));
    message.insert(message.end(), bytes.begin(), bytes.end());
}

bool Say(const Message &message)
{
    return send(SocketFd, message.data(), message.size(), MSG_NOSIGNAL) == ssize_t(message.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string bad = argv[2];
    Message ready{Ready};
    ready.insert(ready.end(), CaptureHelperBuild::Identity,
                 CaptureHelperBuild::Identity + sizeof CaptureHelperBuild::Identity - 1);
    Message first{Frames};
    Record(first, 60, std::string(60, 'S'));
    Message faulty{Frames};
    Record(faulty, 8, "good-one");
    if (bad == "past-message")
        Record(faulty, 60, "short");
    else if (bad == "one-past-message")
        Record(faulty, 11, "0123456789");
    else if (bad == "over-frame")
        Record(faulty, MaxFrame + 1, std::string(MaxFrame + 1, 'X'));
    else
        return 2;
    Message last{Frames};
    Record(last, 8, "last-one");
    if (!Say(ready) || !Say(first) || !Say(faulty) || !Say(last))
        return 1;
    char byte;
    while (read(SocketFd, &byte, 1) > 0) {
    }
    return 0;
}
