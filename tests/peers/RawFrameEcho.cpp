/*
 * Measures how long a raw Ethernet frame takes to leave through a libpcap capture and come back on
 * the same capture. Open configures the capture, keeps the two addresses and then runs the warm-up
 * lap through Measure, so it has to succeed before any timed call. Measure builds one frame and
 * RoundTrip stamps a fresh serial into it for each round, sends it and reads until that serial
 * returns.
 */
#include "RawFrameEcho.h"

#include <pcap/pcap.h>

#include <linux/if_packet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// What the link's receive capture is opened with: the frame header and at
// most 1600 payload bytes, a 4 MiB kernel buffer.
constexpr int kLinkSnapLength = 14 + 1600;
constexpr int kLinkBufferSize = 4 * 1024 * 1024;
// More frames than the ring of that buffer has slots.
constexpr int kRingLap = 2600;

} // namespace

RawFrameEcho::~RawFrameEcho()
{
    if (m_capture)
        pcap_close(m_capture);
}

bool RawFrameEcho::Open(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    m_capture = pcap_create(device.constData(), error);
    if (!m_capture)
        return false;
    // Snapshot length, timeout, immediate mode and buffer size can be set only between pcap_create
    // and pcap_activate.
    pcap_set_snaplen(m_capture, kLinkSnapLength);
    pcap_set_promisc(m_capture, 1);
    pcap_set_timeout(m_capture, 50);
    pcap_set_immediate_mode(m_capture, 1);
    pcap_set_buffer_size(m_capture, kLinkBufferSize);
    if (pcap_activate(m_capture) < 0 || pcap_setnonblock(m_capture, 1, error) < 0)
        return false;
    pcap_setdirection(m_capture, PCAP_D_IN);
    const int one = 1;
    // The sent frames then take no slots in the receive ring, which a direction filter in libpcap
    // alone would not prevent.
    setsockopt(pcap_fileno(m_capture), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    m_fd = pcap_get_selectable_fd(m_capture);
    m_hostMac = hostMac;
    m_peerMac = peerMac;
    std::vector<double> us;
    return Measure(60, kRingLap, 0, us);
}

bool RawFrameEcho::RoundTrip(std::vector<unsigned char> &frame)
{
    // A new serial per round keeps a late echo of an earlier frame from passing as this one's.
    const unsigned serial = ++m_serial;
    std::memcpy(frame.data() + 14, &serial, sizeof serial);
    const auto start = Clock::now();
    if (pcap_inject(m_capture, frame.data(), frame.size()) != int(frame.size()))
        return false;
    while (Clock::now() - start < std::chrono::seconds(1)) {
        struct pcap_pkthdr *h;
        const u_char *data;
        const int got = pcap_next_ex(m_capture, &h, &data);
        // Nothing is waiting, as the capture is non-blocking; sleep at most 50 ms, then check the
        // deadline again.
        if (got == 0) {
            pollfd pfd = {m_fd, POLLIN, 0};
            poll(&pfd, 1, 50);
            continue;
        }
        if (got < 0)
            return false;
        // 18 bytes are the 14 of the header and the 4 of the serial.
        if (h->caplen >= 18 && data[12] == 0x88 && data[13] == 0xB5
            && std::memcmp(data + 14, &serial, sizeof serial) == 0)
            return true;
    }
    return false;
}

bool RawFrameEcho::Measure(int frameSize, int warmUp, int rounds, std::vector<double> &us)
{
    us.clear();
    if (!m_capture)
        return false;
    std::vector<unsigned char> frame(size_t(std::max(frameSize, 60)), 0);
    std::memcpy(frame.data(), m_peerMac.constData(), 6);
    std::memcpy(frame.data() + 6, m_hostMac.constData(), 6);
    frame[12] = 0x88;
    frame[13] = 0xB5;
    for (int round = 0; round < warmUp + rounds; ++round) {
        const auto start = Clock::now();
        if (!RoundTrip(frame))
            return false;
        if (round >= warmUp)
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return true;
}
