#pragma once

#include "CaptureLink.h"

#include <memory>
#include <string>

struct pcap;

// The link as it was before the capture helper: libpcap in this process,
// opened the same way, a receive handle and a send handle of its own for a
// capture link. The benchmark's reference for what the helper costs.
class InProcessCaptureLink : public CaptureLink
{
public:
    static std::unique_ptr<CaptureLink> Open(const char *device, Use use, std::string &reason, Failure *failure = nullptr);
    ~InProcessCaptureLink() override;

    int Descriptor() const override { return m_fd; }
    int Read(unsigned char *frame, int capacity) override;
    SendResult Send(const unsigned char *frame, int length) override;
    std::string Reason() const override { return m_reason; }

private:
    struct pcap *m_capture = nullptr;   // null for a send link
    struct pcap *m_send = nullptr;
    int m_fd = -1;
    std::string m_reason;
};
