#include "TerminationSignals.h"

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Set before the first handler is installed, never changed after.
volatile sig_atomic_t s_writeEnd = -1;

void OnTerminationSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full pair drops the byte: one already waiting ends the program too.
    const ssize_t written = write(s_writeEnd, &byte, 1);
    (void)written;
    errno = savedErrno;
}

int InstallOnce()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    s_writeEnd = ends[1];

    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on as if nothing came. Each signal is
    // caught once: the next one of its kind has its default action again, so
    // a close that hangs cannot make the program unstoppable.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];
    bool installed[sizeof kSignals / sizeof kSignals[0]] = {};
    for (unsigned i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
        // A signal ignored when we were started stays ignored: nohup ignores
        // SIGHUP so that the program outlives its terminal, a shell ignores
        // SIGINT for a job in the background.
        bool ok = sigaction(kSignals[i], nullptr, &previous[i]) == 0;
        if (ok && previous[i].sa_handler == SIG_IGN)
            continue;
        ok = ok && sigaction(kSignals[i], &action, nullptr) == 0;
        installed[i] = ok;
        if (!ok) {
            while (i-- > 0) {
                if (installed[i])
                    sigaction(kSignals[i], &previous[i], nullptr);
            }
            s_writeEnd = -1;
            close(ends[0]);
            close(ends[1]);
            return -1;
        }
    }
    return ends[0];
}

} // namespace

int TerminationSignals::Install()
{
    static const int readEnd = InstallOnce();
    return readEnd;
}

int TerminationSignals::Take(int descriptor)
{
    int last = 0;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = read(descriptor, bytes, sizeof bytes);
        if (got > 0) {
            last = bytes[got - 1];
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return last;
    }
}

bool TerminationSignals::Caught(int number)
{
    struct sigaction current = {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == OnTerminationSignal;
}
