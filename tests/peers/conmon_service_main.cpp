// The ConMon service peer as a program. Usage:
//   tess_conmon_service [--address A] [--port N] [--log PATH]
// Listens on A:N (default 127.0.0.1:8900; port 0 takes a free one) and
// prints "ready PORT" once it does. Commands (ConmonService::HandleCommand)
// arrive as lines on standard input and are answered with one line ("ok" or
// "error: ...") on standard output; end of input or "quit" ends the program.
// The log of decoded datagrams goes to PATH, else to standard error.

#include "ConmonService.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    std::string address = "127.0.0.1";
    std::string logPath;
    long port = 8900;
    for (int i = 1; i < argc; i += 2) {
        const std::string opt = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        char *end = nullptr;
        if (opt == "--port" && value)
            port = std::strtol(value, &end, 10);
        if (opt == "--address" && value) {
            address = value;
        } else if (opt == "--log" && value) {
            logPath = value;
        } else if (!(opt == "--port" && value && *value && *end == 0 && port >= 0 && port <= 65535)) {
            std::fprintf(stderr, "usage: %s [--address A] [--port N] [--log PATH]\n", argv[0]);
            return 2;
        }
    }
    FILE *log = logPath.empty() ? stderr : std::fopen(logPath.c_str(), "a");
    if (!log) {
        std::fprintf(stderr, "cannot open log %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 1;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    socklen_t length = sizeof local;
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 || sock < 0
        || bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || getsockname(sock, reinterpret_cast<sockaddr *>(&local), &length) != 0) {
        std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", address.c_str(), port, std::strerror(errno));
        return 1;
    }

    ConmonService service(sock, [log](const std::string &line) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
    });
    std::printf("ready %u\n", unsigned(ntohs(local.sin_port)));
    std::fflush(stdout);

    std::string input;
    static uint8_t datagram[65536];
    int timeout = -1;
    while (!service.QuitRequested()) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sock, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            for (;;) {
                sockaddr_in from = {};
                socklen_t fromLength = sizeof from;
                const ssize_t n = recvfrom(sock, datagram, sizeof datagram, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (n < 0)
                    break;
                service.HandleDatagram(datagram, size_t(n), from);
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, size_t(n));
            for (size_t eol; (eol = input.find('\n')) != std::string::npos && !service.QuitRequested();) {
                const std::string line = input.substr(0, eol);
                input.erase(0, eol + 1);
                std::printf("%s\n", service.HandleCommand(line).c_str());
                std::fflush(stdout);
            }
        }
        timeout = service.SendDue();
    }
    if (log != stderr)
        std::fclose(log);
    close(sock);
    return 0;
}
