#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

extern char **environ;

// An X server of the test's own on the first free display, so that the
// window is drawn by a real window system. `screen` is Xvfb's
// WIDTHxHEIGHTxDEPTH of screen 0.
class XvfbServer
{
public:
    explicit XvfbServer(std::string screen = "1600x1000x24") : m_screen(std::move(screen)) {}
    ~XvfbServer() { Stop(); }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // False when Xvfb cannot start or names no display within 10 s.
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char *args[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", m_screen.c_str(),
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

    // Points this process's next application at the server, without the GL
    // integration the window never uses, as the program's own start does
    // (its driver, loaded and unloaded behind the test's back, leaves what
    // the leak checker calls a leak). Call before the application is made.
    void UseDisplay() const
    {
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    }

    // Runs the test program on Xvfb when it starts, offscreen otherwise
    // (with a line saying so); true on Xvfb.
    static bool UseForThisProcess(XvfbServer &server)
    {
        if (server.Start()) {
            server.UseDisplay();
            return true;
        }
        fprintf(stderr, "Xvfb could not be started; running offscreen\n");
        return false;
    }

private:
    std::string m_screen;
    pid_t m_pid = 0;
    std::string m_display;
};
