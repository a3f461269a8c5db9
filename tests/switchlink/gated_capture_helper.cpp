// For tst_CaptureReopen: started where the capture helper is. In capture
// mode it notes each start (the monotonic clock's milliseconds and the gate's
// word) in the starts file, then does what the gate file's word says: "exit"
// ends at once, "slow" says Ready only after the window's start wait has run
// out, "mute" says Ready and then answers nothing; with no gate it is the
// real helper of this build, started with the same arguments and descriptors.
#include "CaptureHelperBuild.h"
#include "CaptureHelperWire.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

using namespace CaptureHelperWire;

namespace {

// Past the window's wait for Ready (five seconds).
constexpr unsigned kSlowSeconds = 6;

std::string GateWord()
{
    char word[16] = {};
    const int fd = open(TESS_REOPEN_GATE_DIR "/gate", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    const ssize_t got = read(fd, word, sizeof word - 1);
    close(fd);
    std::string text(word, got > 0 ? size_t(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

void NoteStart(const std::string &word)
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lld %s\n",
                                     (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000,
                                     word.empty() ? "real" : word.c_str());
    const int fd = open(TESS_REOPEN_GATE_DIR "/starts", O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, line, size_t(length)) != length)
        std::perror("starts");
    close(fd);
}

// Ready with this build's identity, then nothing until the window's end goes.
int Mute()
{
    std::string ready(1, char(Ready));
    ready += CaptureHelperBuild::Identity;
    if (send(SocketFd, ready.data(), ready.size(), MSG_NOSIGNAL) != ssize_t(ready.size()))
        return 1;
    pollfd hangUp = {SocketFd, POLLIN, 0};
    char byte;
    while (poll(&hangUp, 1, -1) >= 0 && recv(SocketFd, &byte, 1, MSG_DONTWAIT) != 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool capture = argc > 1 && std::strcmp(argv[1], CaptureMode) == 0;
    const std::string word = capture ? GateWord() : std::string();
    if (capture)
        NoteStart(word);
    if (word == "exit")
        return 1;
    if (word == "mute")
        return Mute();
    if (word == "slow")
        sleep(kSlowSeconds);
    execv(TESS_CAPTURE_HELPER_PATH, argv);
    std::perror("exec");
    return 127;
}
