#pragma once

#include <QByteArray>

#include <vector>

struct pcap;

// The reference the link benchmarks are judged against: a frame out through
// libpcap and the emulator's unprocessed echo back in, on a capture opened the
// way the link opens its own (the same snapshot length and kernel buffer, so
// the same ring of frame slots) and kept open like the link's, so that its
// ring is as warm as the link's when it is measured.
class RawFrameEcho
{
public:
    RawFrameEcho() = default;
    ~RawFrameEcho();
    RawFrameEcho(const RawFrameEcho &) = delete;
    RawFrameEcho &operator=(const RawFrameEcho &) = delete;

    // Opens the capture on `device` and sends one lap of the ring's slots
    // through the echo; false when it cannot be opened or the echo does not
    // come back.
    bool Open(const QByteArray &device, const QByteArray &hostMac, const QByteArray &peerMac);

    // `us` receives the round trip of each of the `rounds` frames of
    // `frameSize` bytes after `warmUp` unmeasured ones; false when an echo did
    // not come back within a second.
    bool Measure(int frameSize, int warmUp, int rounds, std::vector<double> &us);

private:
    bool RoundTrip(std::vector<unsigned char> &frame);

    struct pcap *m_capture = nullptr;
    int m_fd = -1;
    QByteArray m_hostMac;
    QByteArray m_peerMac;
    unsigned m_serial = 0;
};
