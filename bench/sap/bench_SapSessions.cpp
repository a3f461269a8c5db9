// Cost of the AES67 session list at 1000 announced sessions: every packet
// handled by the listener (parse, session look-up, add or refresh) against a
// bare parse of the same packets. A first round fills the list; the figure is
// a repeat round, where each packet finds its session among the 1000, as on a
// network whose senders re-announce every few seconds.
#include "aud_env.h"
#include "db_browse_sap.h"
#include "db_sap_parsed.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Packet = std::vector<uint8_t>;

Packet SapPacket(int n)
{
    const uint32_t origin = 0x0A000000u + uint32_t(n) + 1;   // 10.0.x.y
    char sdp[400];
    std::snprintf(sdp, sizeof sdp,
                  "v=0\r\no=- %d 1 IN IP4 10.0.%d.%d\r\ns=Stage %d\r\nc=IN IP4 239.69.%d.%d/32\r\nt=0 0\r\n"
                  "a=keywds:Dante\r\nm=audio 5004 RTP/AVP 97\r\na=rtpmap:97 L24/48000/8\r\na=ptime:1\r\n"
                  "a=ts-refclk:ptp=IEEE1588-2008:00-1D-C1-FF-FE-12-34-56:0\r\na=mediaclk:direct=0\r\n",
                  1000000 + n, (n + 1) >> 8, (n + 1) & 0xFF, n, n >> 8, n & 0xFF);
    // The 8-byte SAP header: 0x20 is version 1 with no flag set (IPv4 origin, announcement, plain
    // payload), then no authentication data, the 16-bit hash and the origin, high byte first.
    Packet p = {0x20, 0, uint8_t((n + 1) >> 8), uint8_t(n + 1), uint8_t(origin >> 24), uint8_t(origin >> 16),
                uint8_t(origin >> 8), uint8_t(origin)};
    const char type[] = "application/sdp";
    // sizeof counts the terminating zero, which SAP requires after the payload type; the SDP text
    // below goes in without one.
    p.insert(p.end(), type, type + sizeof type);
    p.insert(p.end(), sdp, sdp + std::strlen(sdp));
    return p;
}

// Keeps the fastest round, the one least disturbed by the rest of the machine. f runs once per
// round, so it must be repeatable.
template <typename F>
double BestUs(int rounds, F f)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void Report(const char *what, double figure, const char *refName, double ref)
{
    std::printf("%-34s %10.1f us   reference (%s) %10.1f us   ratio %.2f\n", what, figure, refName, ref,
                ref > 0 ? figure / ref : 0.0);
}

} // namespace

int main()
{
    const int kSessions = 1000;
    std::vector<Packet> packets;
    for (int n = 0; n < kSessions; ++n)
        packets.push_back(SapPacket(n));

    aud_env *env = nullptr;
    if (aud_env_setup(&env) != AUD_SUCCESS)
        return 1;
    db_browse_sap *sap = nullptr;
    if (db_browse_sap_new(env, nullptr, &sap) != AUD_SUCCESS)
        return 1;

    static db_sap_parsed parsed;
    unsigned failures = 0;
    const double bare = BestUs(20, [&] {
        for (const Packet &p : packets)
            failures += get_sdp_parsed_structure(p.data(), p.size(), &parsed) != AUD_SUCCESS;
    });
    // Untimed round that adds the sessions; the timed rounds then pass a later time, 200 instead
    // of 100, for the same packets.
    for (const Packet &p : packets)
        failures += db_browse_sap_handle_packet(sap, p.data(), p.size(), 100) != AUD_SUCCESS;
    const double refresh = BestUs(20, [&] {
        for (const Packet &p : packets)
            failures += db_browse_sap_handle_packet(sap, p.data(), p.size(), 200) != AUD_SUCCESS;
    });
    // After 21 passes over the packets the count must still be 1000: more would mean that a repeat
    // was added as a new session.
    const uint32_t count = db_browse_sap_session_count(sap);
    if (failures || count != uint32_t(kSessions)) {
        std::printf("setup failed: %u failures, %u sessions\n", failures, count);
        return 1;
    }
    // The keys repeat what SapPacket built for n, with the origin in network byte order. A miss
    // here shows only in the exit code, after the figures are printed.
    const double find = BestUs(20, [&] {
        for (int n = 0; n < kSessions; ++n)
            failures += db_browse_sap_find(sap, uint64_t(1000000 + n), htonl(0x0A000000u + uint32_t(n) + 1)) == nullptr;
    });

    std::printf("%d sessions, %zu-byte packets on average\n", kSessions, packets[kSessions / 2].size());
    Report("1000 announcements, list full", refresh, "bare parse", bare);
    Report("1000 session look-ups alone", find, "bare parse", bare);
    db_browse_sap_delete(sap);
    aud_env_release(env);
    return failures ? 1 : 0;
}
