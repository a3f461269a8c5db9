#include "CaptureHelperLink.h"

#include "CaptureGroup.h"
#include "CaptureHelperBuild.h"
#include "CaptureHelperProgram.h"
#include "CaptureHelperWire.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// How long the helper may take to open its capture and say so.
constexpr int kStartMs = 5000;
// How long a send may wait for the helper to take its frame, and for its
// answer; it injects at once, so one that takes longer has stopped.
constexpr int kSendAnswerMs = 1000;
// How long the helper may take to end once the window's end closed (it sees
// the hang-up at once); then it is killed.
constexpr int kEndMs = 2000;
// Unsent frames Read met, kept for TakeUnsent; more than a few means nobody
// takes them, and the oldest go.
constexpr size_t kMaxUnsent = 64;

bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd wait = {fd, events, 0};
    int ready;
    do
        ready = poll(&wait, 1, timeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool WaitReadable(int fd, int timeoutMs) { return WaitFor(fd, POLLIN, timeoutMs); }

// Waits for the process to end, at most `timeoutMs`; true once it has.
bool AwaitEnd(pid_t pid, int timeoutMs)
{
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return false;
    const bool ended = WaitReadable(pidfd, timeoutMs);
    close(pidfd);
    return ended;
}

void Reap(pid_t pid)
{
    if (pid <= 0)
        return;
    if (!AwaitEnd(pid, kEndMs))
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// One message from the helper, its kind byte apart; the message's length
// without it, 0 for nothing waiting, -1 for the helper's end.
int Receive(int fd, unsigned char &kind, unsigned char *data, int capacity, int flags)
{
    struct iovec parts[2] = {{&kind, 1}, {data, size_t(capacity)}};
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    for (;;) {
        const ssize_t got = recvmsg(fd, &message, flags);
        if (got > 0)
            return int(got - 1);
        if (got == 0)
            return -1;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

// A socket pair whose helper end is above the descriptors it is moved to in
// the helper: there a move onto itself would leave close-on-exec set, and a
// move onto the other's place would close that one first.
bool HelperPair(int ends[2], std::string &reason)
{
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        reason = std::string("socket pair: ") + std::strerror(errno);
        return false;
    }
    if (ends[1] <= CaptureHelperWire::SendSocketFd) {
        const int moved = fcntl(ends[1], F_DUPFD_CLOEXEC, CaptureHelperWire::SendSocketFd + 1);
        close(ends[1]);
        ends[1] = moved;
    }
    if (ends[1] < 0) {
        reason = std::string("socket pair: ") + std::strerror(errno);
        close(ends[0]);
        return false;
    }
    return true;
}

// A helper of another build may speak another wire: it is not spoken to.
bool IsOfThisBuild(const char *said, int length)
{
    const size_t size = sizeof CaptureHelperBuild::Identity - 1;
    return length == int(size) && std::memcmp(said, CaptureHelperBuild::Identity, size) == 0;
}

// What the user can mend about a helper that could not be started, by the
// start's error and the user's standing with the helper's group, and about
// one that refused, by its word (the helper runs in the C locale, so the
// capture library's words are its English ones).
CaptureLink::Failure FailureOfStart(int error, const std::string &program)
{
    if (error == EACCES || error == EPERM)
        return CaptureGroupStandingOf(program) == CaptureGroupStanding::NewLogin ? CaptureLink::Failure::NewLoginNeeded
                                                                                  : CaptureLink::Failure::NoRight;
    if (error == ENOENT || error == ENOTDIR)
        return CaptureLink::Failure::NoHelper;
    return CaptureLink::Failure::Other;
}

CaptureLink::Failure FailureOfWord(const std::string &word)
{
    auto says = [&word](const char *text) { return strcasestr(word.c_str(), text) != nullptr; };
    if (says("unknown adapter") || says("no such device") || says("not up"))
        return CaptureLink::Failure::NoAdapter;
    if (says("permission") || says("not permitted"))
        return CaptureLink::Failure::NoRight;
    return CaptureLink::Failure::Other;
}

void Tell(CaptureLink::Failure *failure, CaptureLink::Failure what)
{
    if (failure)
        *failure = what;
}

void CloseBoth(int ends[2])
{
    for (int i = 0; i < 2; ++i)
        if (ends[i] >= 0)
            close(ends[i]);
}

} // namespace

std::unique_ptr<CaptureHelperLink> CaptureHelperLink::Start(const char *device, Use use, std::string &reason,
                                                            Failure *failure)
{
    using namespace CaptureHelperWire;
    Tell(failure, Failure::Other);
    const std::string program = CaptureHelperProgram();
    if (program.empty() || !device) {
        reason = "no capture helper";
        Tell(failure, Failure::NoHelper);
        return nullptr;
    }
    const bool capture = use == Use::Capture;
    // The first pair carries the helper's word and, for a capture helper, the
    // frames; the second its sends.
    int first[2] = {-1, -1}, sends[2] = {-1, -1};
    if (!HelperPair(first, reason))
        return nullptr;
    if (capture && !HelperPair(sends, reason)) {
        CloseBoth(first);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, first[1], SocketFd);
    if (capture)
        posix_spawn_file_actions_adddup2(&actions, sends[1], SendSocketFd);
    const char *mode = capture ? CaptureMode : SendMode;
    char *const argv[] = {const_cast<char *>(ProgramName), const_cast<char *>(mode), const_cast<char *>(device),
                          nullptr};
    char *const envp[] = {nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(first[1]);
    if (capture)
        close(sends[1]);
    if (spawned != 0) {
        close(first[0]);
        if (capture)
            close(sends[0]);
        // What to do about it is the window's to say, by the failure's kind.
        reason = program + ": " + std::strerror(spawned);
        Tell(failure, FailureOfStart(spawned, program));
        return nullptr;
    }
    std::unique_ptr<CaptureHelperLink> link(
        capture ? new CaptureHelperLink(first[0], sends[0], pid) : new CaptureHelperLink(-1, first[0], pid));
    unsigned char kind = 0;
    char text[256];
    int got = -1;
    if (WaitReadable(first[0], kStartMs))
        got = Receive(first[0], kind, reinterpret_cast<unsigned char *>(text), int(sizeof text), MSG_DONTWAIT);
    if (got >= 0 && kind == Ready && IsOfThisBuild(text, got))
        return link;
    if (got >= 0 && kind == Ready) {
        reason = program + " is a capture helper of another build";
        Tell(failure, Failure::OtherBuild);
    } else if (got > 0 && kind == Failed) {
        reason.assign(text, size_t(got));
        Tell(failure, FailureOfWord(reason));
    } else
        reason = "the capture helper did not start";
    return nullptr;
}

CaptureHelperLink::~CaptureHelperLink()
{
    if (m_frameFd >= 0)
        close(m_frameFd);
    if (m_sendFd >= 0)
        close(m_sendFd);
    Reap(m_pid);
}

void CaptureHelperLink::Ended(const std::string &reason)
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    if (m_reason.empty())
        m_reason = reason;
}

void CaptureHelperLink::EndStalled()
{
    // Said before the helper goes, so that a reader who meets its end reads why.
    Ended("the capture helper stopped answering");
    m_stoppedAnswering = true;
    // Kept, it would hold the adapter while no frame comes up, and nothing
    // would ever end the link: its end is what the reader and the adapter
    // watch act on. The destructor reaps it.
    kill(m_pid, SIGKILL);
}

std::string CaptureHelperLink::Reason() const
{
    std::lock_guard<std::mutex> lock(m_reasonMutex);
    return m_reason;
}

int CaptureHelperLink::NextOfBatch(unsigned char *frame, int capacity)
{
    using namespace CaptureHelperWire;
    // Each record says its own length; one that says more than is left, or
    // more than a frame, ends the message: nothing past its bytes is read.
    while (m_batchAt + RecordHeader <= m_batchLength) {
        const size_t length = (size_t(m_batch[m_batchAt]) << 8) | m_batch[m_batchAt + 1];
        const size_t at = m_batchAt + RecordHeader;
        if (length > size_t(MaxFrame) || length > m_batchLength - at)
            break;
        m_batchAt = at + length;
        if (length == 0)
            continue;
        const int taken = std::min(int(length), capacity);
        std::memcpy(frame, m_batch.data() + at, size_t(taken));
        return taken;
    }
    m_batchAt = m_batchLength = 0;
    return 0;
}

int CaptureHelperLink::Read(unsigned char *frame, int capacity)
{
    using namespace CaptureHelperWire;
    if (m_frameFd < 0 || !frame || capacity <= 0)
        return 0;
    if (m_batch.empty())
        m_batch.resize(MaxMessage);
    for (;;) {
        if (const int got = NextOfBatch(frame, capacity))
            return got;
        unsigned char kind = 0;
        const int got = Receive(m_frameFd, kind, m_batch.data(), MaxMessage - 1, MSG_DONTWAIT);
        if (got < 0) {
            Ended("the capture helper ended");
            return -1;
        }
        if (got == 0 && kind == 0)
            return 0;
        if (kind == Frames) {
            m_batchLength = size_t(got);
            m_batchAt = 0;
        } else if (kind == Unsent && got > 1) {
            if (m_unsent.size() >= kMaxUnsent)
                m_unsent.pop_front();
            m_unsent.emplace_back(m_batch.begin() + 1, m_batch.begin() + got);
        } else if (kind == Failed) {
            // The helper's last word before it ends: why its capture failed.
            Ended(std::string(reinterpret_cast<const char *>(m_batch.data()), size_t(got)));
            return -1;
        }
    }
}

bool CaptureHelperLink::HandOver(unsigned char answer, const unsigned char *frame, int length)
{
    struct iovec parts[2] = {{&answer, 1}, {const_cast<unsigned char *>(frame), size_t(length)}};
    struct msghdr message = {};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    // A helper that takes no frame leaves its queue full: the frame waits
    // for room at most a send's time-out, not for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSendAnswerMs);
    for (;;) {
        const ssize_t sent = sendmsg(m_sendFd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent == length + 1)
            return true;
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() > 0 && WaitFor(m_sendFd, POLLOUT, int(left.count())))
                continue;
            EndStalled();
            return false;
        }
        Ended("the capture helper ended");
        return false;
    }
}

CaptureLink::SendResult CaptureHelperLink::Send(const unsigned char *frame, int length)
{
    using namespace CaptureHelperWire;
    if (!frame || length <= 0)
        return SendResult::Refused;
    // Held from before the frame goes until its answer is read, so that two
    // sends never take each other's answers.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!HandOver(AnswerAlways, frame, length))
        return SendResult::Failed;
    unsigned char message[MaxFrame + 1];
    unsigned char kind = 0;
    if (!WaitReadable(m_sendFd, kSendAnswerMs)) {
        EndStalled();
        return SendResult::Failed;
    }
    const int got = Receive(m_sendFd, kind, message, int(sizeof message), MSG_DONTWAIT);
    if (got != 1 || kind != Sent) {
        Ended("the capture helper did not answer");
        return SendResult::Failed;
    }
    if (message[0] == SendDone)
        return SendResult::Sent;
    return message[0] == SendRefused ? SendResult::Refused : SendResult::Failed;
}

CaptureLink::SendResult CaptureHelperLink::SendAwaitingReply(const unsigned char *frame, int length)
{
    // A send helper's link has nobody reading what comes back.
    if (m_frameFd < 0)
        return Send(frame, length);
    if (!frame || length <= 0)
        return SendResult::Refused;
    std::lock_guard<std::mutex> lock(m_sendMutex);
    return HandOver(CaptureHelperWire::AnswerFailure, frame, length) ? SendResult::Sent : SendResult::Failed;
}

int CaptureHelperLink::TakeUnsent(unsigned char *frame, int capacity)
{
    if (!frame || capacity <= 0 || m_unsent.empty())
        return 0;
    const std::vector<unsigned char> &kept = m_unsent.front();
    const int length = std::min(int(kept.size()), capacity);
    std::memcpy(frame, kept.data(), size_t(length));
    m_unsent.pop_front();
    return length;
}
