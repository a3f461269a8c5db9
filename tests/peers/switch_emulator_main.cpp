// The switch emulator program: runs inside a test network namespace on the
// far end of a veth pair. Usage: tess_switch_emulator --if NAME --log PATH
// Commands arrive as lines on standard input and are answered with one line
// ("ok" or "error: ...") on standard output; end of input ends the program.

#include "SwitchEmulator.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// One thread serves both inputs: poll waits on the packet socket and standard input, for as long
// as the emulator's own timing allows. Exit code 2 means bad arguments, 1 a failed set-up.
int main(int argc, char **argv)
{
    std::string ifName;
    std::string logPath;
    // Arguments are read in pairs, and i + 1 < argc keeps the value in range. With "--if v0 --log"
    // argc is 4, so i = 3 stops the loop, logPath stays empty and the usage text follows.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--if")
            ifName = argv[i + 1];
        else if (opt == "--log")
            logPath = argv[i + 1];
    }
    if (ifName.empty() || logPath.empty()) {
        std::fprintf(stderr, "usage: %s --if NAME --log PATH\n", argv[0]);
        return 2;
    }
    FILE *log = std::fopen(logPath.c_str(), "a");
    if (!log) {
        std::fprintf(stderr, "cannot open log %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 1;
    }
    const unsigned ifIndex = if_nametoindex(ifName.c_str());
    const int sock = socket(AF_PACKET, SOCK_RAW, htons(ETH_P_ALL));
    if (ifIndex == 0 || sock < 0) {
        std::fprintf(stderr, "cannot open %s: %s\n", ifName.c_str(), std::strerror(errno));
        return 1;
    }
    sockaddr_ll addr = {};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(ETH_P_ALL);
    addr.sll_ifindex = int(ifIndex);
    if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        std::fprintf(stderr, "cannot bind %s: %s\n", ifName.c_str(), std::strerror(errno));
        return 1;
    }
    const int one = 1;
    // Keeps the emulator from hearing its own replies. The result goes unchecked because the
    // PACKET_OUTGOING test below drops such frames even where the kernel refuses the option.
    setsockopt(sock, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);

    SwitchEmulator emulator(sock, log);
    // Printed only after bind, so whoever waits for this line can send frames at once; the flush
    // is needed because standard output to a pipe is buffered.
    std::printf("ready\n");
    std::fflush(stdout);

    std::string input;
    static unsigned char frame[65536];
    while (!emulator.QuitRequested()) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sock, POLLIN, 0}};
        const int timeout = emulator.SendDue();
        // After EINTR revents are still the zeros set above, so both branches are skipped and
        // SendDue runs again.
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            // Drain what is there, so a burst of requests is answered in order.
            for (;;) {
                sockaddr_ll from = {};
                socklen_t fromLength = sizeof from;
                const ssize_t n = recvfrom(sock, frame, sizeof frame, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr *>(&from), &fromLength);
                if (n < 0)
                    break;
                if (from.sll_pkttype == PACKET_OUTGOING)
                    continue;
                emulator.HandleFrame(frame, size_t(n));
            }
        }
        // A closed pipe may report POLLHUP alone; read then returns 0 and the loop ends.
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[4096];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, size_t(n));
            // A read may bring several lines or part of one: from "a\nb" only "a" is run, and "b"
            // waits in input for its line end.
            for (size_t eol; (eol = input.find('\n')) != std::string::npos;) {
                const std::string line = input.substr(0, eol);
                input.erase(0, eol + 1);
                std::printf("%s\n", emulator.HandleCommand(line).c_str());
                std::fflush(stdout);
            }
        }
    }
    std::fclose(log);
    close(sock);
    return 0;
}
