/*
 * Reads and sends raw frames directly on libpcap handles that the link owns from Open until its
 * destructor. A link opened for sending alone has no receive handle, so its Read reports no frame.
 */
#include "InProcessCaptureLink.h"

#include "LiveCapture.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstring>

// The helper's own capture open, so that the reference differs from the
// helper's path only by the process in between.
std::unique_ptr<CaptureLink> InProcessCaptureLink::Open(const char *device, Use use, std::string &reason, Failure *)
{
    std::unique_ptr<InProcessCaptureLink> link(new InProcessCaptureLink);
    if (use == Use::Capture) {
        link->m_capture = OpenLiveCapture(device, false, reason);
        if (!link->m_capture)
            return nullptr;
        link->m_fd = pcap_get_selectable_fd(link->m_capture);
    }
    // If this open fails, the returning unique_ptr destroys the link, whose destructor closes a
    // receive handle already opened.
    link->m_send = OpenLiveCapture(device, true, reason);
    if (!link->m_send)
        return nullptr;
    return link;
}

InProcessCaptureLink::~InProcessCaptureLink()
{
    if (m_capture)
        pcap_close(m_capture);
    if (m_send)
        pcap_close(m_send);
}

int InProcessCaptureLink::Read(unsigned char *frame, int capacity)
{
    if (!m_capture)
        return 0;
    struct pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    const int got = pcap_next_ex(m_capture, &header, &data);
    if (got == 0)
        return 0;
    if (got < 0) {
        m_reason = pcap_geterr(m_capture);
        return -1;
    }
    // A frame longer than the buffer is cut: 1514 captured bytes into a capacity of 1500 return
    // 1500. The copy is needed because libpcap may reuse its buffer at the next read.
    const int length = int(std::min<bpf_u_int32>(header->caplen, bpf_u_int32(capacity)));
    std::memcpy(frame, data, size_t(length));
    return length;
}

CaptureLink::SendResult InProcessCaptureLink::Send(const unsigned char *frame, int length)
{
    // A short count fails just as -1 does.
    return pcap_inject(m_send, frame, size_t(length)) == length ? SendResult::Sent : SendResult::Failed;
}
