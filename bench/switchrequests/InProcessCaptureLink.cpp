#include "InProcessCaptureLink.h"

#include "CaptureDeviceMatch.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<CaptureLink> InProcessCaptureLink::Open(const char *device, Use use, std::string &reason)
{
    const bool forSending = use == Use::Send;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *handle = pcap_create(device, error);
    if (!handle) {
        reason = error;
        return nullptr;
    }
    pcap_set_snaplen(handle, forSending ? 64 : 14 + 1600);
    pcap_set_promisc(handle, forSending ? 0 : 1);
    pcap_set_timeout(handle, 50);
    pcap_set_immediate_mode(handle, 1);
    pcap_set_buffer_size(handle, forSending ? 64 * 1024 : 4 * 1024 * 1024);
    if (pcap_activate(handle) < 0 || pcap_datalink(handle) != DLT_EN10MB) {
        reason = pcap_geterr(handle);
        pcap_close(handle);
        return nullptr;
    }
    if (forSending) {
        static struct bpf_insn refuseAll = BPF_STMT(BPF_RET | BPF_K, 0);
        struct bpf_program program = {1, &refuseAll};
        pcap_setfilter(handle, &program);
    } else {
        pcap_setdirection(handle, PCAP_D_IN);
        IgnoreOutgoingFrames(pcap_fileno(handle));
    }
    pcap_setnonblock(handle, 1, error);
    std::unique_ptr<InProcessCaptureLink> link(new InProcessCaptureLink);
    link->m_capture = handle;
    link->m_fd = pcap_get_selectable_fd(handle);
    return link;
}

InProcessCaptureLink::~InProcessCaptureLink()
{
    if (m_capture)
        pcap_close(m_capture);
}

int InProcessCaptureLink::Read(unsigned char *frame, int capacity)
{
    struct pcap_pkthdr *header = nullptr;
    const u_char *data = nullptr;
    const int got = pcap_next_ex(m_capture, &header, &data);
    if (got == 0)
        return 0;
    if (got < 0) {
        m_reason = pcap_geterr(m_capture);
        return -1;
    }
    const int length = int(std::min<bpf_u_int32>(header->caplen, bpf_u_int32(capacity)));
    std::memcpy(frame, data, size_t(length));
    return length;
}

CaptureLink::SendResult InProcessCaptureLink::Send(const unsigned char *frame, int length)
{
    return pcap_inject(m_capture, frame, size_t(length)) == length ? SendResult::Sent : SendResult::Failed;
}
