// Open-to-ACTIVE time of devices opened by name against the device peer on
// the loopback: 1 device, then 32 at once (the owner retries a query while
// all 16 requests are in use), beside the raw UDP round trip of a
// capabilities request to the same peer measured in the same run. Names are
// answered by scripted DNS-SD on the loopback interface, so the figure is
// the engine's own: its resolve handling and the three ARC exchanges.

#include "DanteDevicePeer.h"
#include "RoutingRig.h"
#include "ScriptedDnsSd.h"

#include "aud_interface.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr int kRounds = 25;
constexpr int kRoundTrips = 2000;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double Micros(Clock::time_point from)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

// Microseconds of one capabilities request and its answer over a plain socket.
double RawRoundTrip(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(kLoopback);
    to.sin_port = htons(port);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return -1;
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    uint8_t request[10] = {0x27, 0x01, 0, 10, 0, 0, 0x10, 0x00, 0, 0};
    uint8_t answer[1500];
    std::vector<double> times;
    for (int i = 0; i < kRoundTrips; ++i) {
        request[4] = uint8_t(i >> 8), request[5] = uint8_t(i);
        const auto start = Clock::now();
        if (send(fd, request, sizeof request, 0) != ssize_t(sizeof request) || recv(fd, answer, sizeof answer, 0) <= 0) {
            close(fd);
            return -1;
        }
        times.push_back(Micros(start));
    }
    close(fd);
    return Median(times);
}

// Microseconds from opening n devices by name to all of them ACTIVE.
double OpenToActive(const std::vector<std::unique_ptr<DanteDevicePeer>> &peers, int n, int round)
{
    ScriptedDnsSd dns;
    aud_interface lo;
    const uint32_t loIndex = aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        names.push_back("Bench-" + std::to_string(round) + "-" + std::to_string(i));
        dns.AnswerResolves(names.back(), loIndex, "bench.local.", peers[size_t(i)]->Port(),
                           ScriptedDnsSd::Txt({"arcp_vers=2.7.1", "router_vers=4.2.3"}));
    }
    RoutingRig rig;
    if (rig.NewResult() != AUD_SUCCESS)
        return -1;
    const auto start = Clock::now();
    std::vector<dr_device *> devices(size_t(n), nullptr);
    std::vector<bool> queried(size_t(n), false);
    for (int i = 0; i < n; ++i)
        if (rig.Open(names[size_t(i)].c_str(), &devices[size_t(i)]) != AUD_SUCCESS)
            return -1;
    const auto deadline = start + std::chrono::seconds(10);
    for (;;) {
        int active = 0;
        for (int i = 0; i < n; ++i) {
            dr_device *d = devices[size_t(i)];
            const dr_device_state state = dr_device_get_state(d);
            if (state == DR_DEVICE_STATE_ERROR)
                return -1;
            if (state == DR_DEVICE_STATE_ACTIVE)
                ++active;
            else if (state == DR_DEVICE_STATE_RESOLVED && !queried[size_t(i)]) {
                const aud_error result = rig.Query(d);
                if (result == AUD_SUCCESS)
                    queried[size_t(i)] = true;
                else if (result != AUD_ERR_NOBUFS)
                    return -1;
            }
        }
        if (active == n)
            return Micros(start);
        if (Clock::now() > deadline)
            return -1;
        rig.Pass(5);
    }
}

} // namespace

int main()
{
    constexpr int kMany = 32;
    std::vector<std::unique_ptr<DanteDevicePeer>> peers;
    for (int i = 0; i < kMany; ++i) {
        peers.push_back(std::make_unique<DanteDevicePeer>(DanteDeviceModel::StageBox()));
        std::string error;
        if (!peers.back()->Start(kLoopback, 0, &error)) {
            std::fprintf(stderr, "peer: %s\n", error.c_str());
            return 1;
        }
    }
    std::vector<double> one, many;
    for (int round = 0; round < kRounds; ++round) {
        one.push_back(OpenToActive(peers, 1, round));
        many.push_back(OpenToActive(peers, kMany, round));
    }
    const double rtt = RawRoundTrip(peers[0]->Port());
    const double a = Median(one), b = Median(many);
    if (a < 0 || b < 0 || rtt <= 0) {
        std::fprintf(stderr, "a run failed (one %.1f, many %.1f, round trip %.1f)\n", a, b, rtt);
        return 1;
    }
    std::printf("raw UDP round trip to the peer (reference): %8.1f us (median of %d)\n", rtt, kRoundTrips);
    std::printf("open to ACTIVE, 1 device:                   %8.1f us  ratio %.1f (3 exchanges)\n", a, a / rtt);
    std::printf("open to ACTIVE, %d devices:                 %8.1f us  ratio %.1f; per device %.1f us, ratio %.2f\n",
                kMany, b, b / rtt, b / kMany, b / kMany / rtt);
    return 0;
}
