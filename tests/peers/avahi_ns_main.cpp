// tess_avahi_ns NETNS RUNDIR CONFIG DBUS_DAEMON AVAHI_DAEMON
//
// Runs a D-Bus system bus and avahi-daemon of their own inside network
// namespace NETNS, in a private mount namespace where RUNDIR/dbus and
// RUNDIR/avahi are bound over /run/dbus and /run/avahi-daemon, so neither
// touches the machine's own bus or avahi. Clients outside reach the bus at
// RUNDIR/dbus/system_bus_socket. avahi's log goes to our stderr. A signal
// (or the death of the starting thread) stops both daemons; so does the end
// of either one.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char *what)
{
    fprintf(stderr, "tess_avahi_ns: %s: %s\n", what, strerror(errno));
    exit(2);
}

void BindOver(const std::string &source, const char *target)
{
    mkdir(target, 0755); // exists on a machine with dbus and avahi installed
    if (mount(source.c_str(), target, nullptr, MS_BIND, nullptr) != 0)
        Fail(target);
}

pid_t Spawn(char *const argv[], const sigset_t &restoreMask, int keepFd)
{
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork");
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        sigprocmask(SIG_SETMASK, &restoreMask, nullptr);
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        execv(argv[0], argv);
        fprintf(stderr, "tess_avahi_ns: cannot run %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    return pid;
}

void StopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) { // up to 3 s, then no more waiting
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: tess_avahi_ns NETNS RUNDIR CONFIG DBUS_DAEMON AVAHI_DAEMON\n");
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string netns = std::string("/run/netns/") + argv[1];
    const std::string runDir = argv[2];

    const int nsFd = open(netns.c_str(), O_RDONLY | O_CLOEXEC);
    if (nsFd < 0)
        Fail(netns.c_str());
    if (setns(nsFd, CLONE_NEWNET) != 0)
        Fail("setns");
    close(nsFd);
    if (unshare(CLONE_NEWNS) != 0)
        Fail("unshare");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("private mounts");
    BindOver(runDir + "/dbus", "/run/dbus");
    BindOver(runDir + "/avahi", "/run/avahi-daemon");
    // The daemons find the bus at its standard place, now this one's; an
    // address inherited from the caller would send avahi somewhere else.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&handled, sig);
    sigprocmask(SIG_BLOCK, &handled, &previous);

    // dbus-daemon writes its address once it listens: that is the wait.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        Fail("pipe");
    std::string printAddress = "--print-address=" + std::to_string(ready[1]);
    char *dbusArgv[] = {argv[4], const_cast<char *>("--system"), const_cast<char *>("--nofork"),
                        const_cast<char *>("--nopidfile"), printAddress.data(), nullptr};
    const pid_t dbus = Spawn(dbusArgv, previous, ready[1]);
    close(ready[1]);
    char address[512];
    ssize_t got;
    while ((got = read(ready[0], address, sizeof address - 1)) < 0 && errno == EINTR) {
    }
    close(ready[0]);
    if (got <= 0) {
        fprintf(stderr, "tess_avahi_ns: dbus-daemon did not start\n");
        StopChild(dbus);
        return 1;
    }

    char *avahiArgv[] = {argv[5], const_cast<char *>("-f"), argv[3], const_cast<char *>("--no-drop-root"),
                         const_cast<char *>("--no-chroot"), const_cast<char *>("--no-rlimits"), nullptr};
    const pid_t avahi = Spawn(avahiArgv, previous, -1);

    for (;;) {
        const int sig = sigwaitinfo(&handled, nullptr);
        if (sig == SIGCHLD) {
            pid_t ended;
            while ((ended = waitpid(-1, nullptr, WNOHANG)) > 0) {
                if (ended == avahi || ended == dbus) {
                    fprintf(stderr, "tess_avahi_ns: %s exited\n", ended == avahi ? "avahi-daemon" : "dbus-daemon");
                    StopChild(ended == avahi ? dbus : avahi);
                    return 1;
                }
            }
            continue;
        }
        if (sig > 0)
            break;
    }
    StopChild(avahi);
    StopChild(dbus);
    return 0;
}
