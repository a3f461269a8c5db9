#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char **environ;

// An X server of the test's own on the first free display, so that the
// window is drawn by a real window system; false when Xvfb cannot start.
class XvfbServer
{
public:
    ~XvfbServer() { Stop(); }

    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char *args[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                              "-nolisten", "tcp", nullptr};
        const int rc = posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, const_cast<char **>(args), environ);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            m_pid = 0;
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            Stop();
            return false;
        }
        m_display = ":" + number;
        return true;
    }

    void Stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }

    const std::string &Display() const { return m_display; }

    // Runs the test program on Xvfb when it starts, offscreen otherwise.
    static void UseForThisProcess(XvfbServer &server)
    {
        if (server.Start()) {
            setenv("DISPLAY", server.Display().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        }
    }

private:
    pid_t m_pid = 0;
    std::string m_display;
};
