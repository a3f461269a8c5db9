#include "RawFrameEcho.h"

#include <pcap/pcap.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>

bool MeasureRawEcho(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac, int frameSize,
                    int warmUp, int rounds, std::vector<double> &us)
{
    using Clock = std::chrono::steady_clock;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *p = pcap_create(device.constData(), error);
    if (!p)
        return false;
    pcap_set_snaplen(p, 65536);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, 50);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, 4 * 1024 * 1024);
    if (pcap_activate(p) < 0 || pcap_setnonblock(p, 1, error) < 0) {
        pcap_close(p);
        return false;
    }
    pcap_setdirection(p, PCAP_D_IN);
    const int fd = pcap_get_selectable_fd(p);
    std::vector<unsigned char> frame(size_t(std::max(frameSize, 60)), 0);
    std::memcpy(frame.data(), peerMac.constData(), 6);
    std::memcpy(frame.data() + 6, hostMac.constData(), 6);
    frame[12] = 0x88;
    frame[13] = 0xB5;
    us.clear();
    for (int round = 0; round < warmUp + rounds; ++round) {
        std::memcpy(frame.data() + 14, &round, sizeof round);
        const auto start = Clock::now();
        if (pcap_inject(p, frame.data(), frame.size()) != int(frame.size()))
            break;
        bool back = false;
        while (!back && Clock::now() - start < std::chrono::seconds(1)) {
            struct pcap_pkthdr *h;
            const u_char *data;
            const int got = pcap_next_ex(p, &h, &data);
            if (got == 0) {
                pollfd pfd = {fd, POLLIN, 0};
                poll(&pfd, 1, 50);
                continue;
            }
            if (got < 0)
                break;
            back = h->caplen >= 18 && data[12] == 0x88 && data[13] == 0xB5
                   && std::memcmp(data + 14, &round, sizeof round) == 0;
        }
        if (!back)
            break;
        if (round >= warmUp)
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    pcap_close(p);
    return int(us.size()) == rounds;
}
