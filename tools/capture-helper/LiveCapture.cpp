#include "LiveCapture.h"

#include "CaptureHelperWire.h"

#include <linux/filter.h>
#include <linux/if_packet.h>
#include <pcap/pcap.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kReadTimeoutMs = 50;
// Only the header and 1600 payload bytes are ever passed on. On Linux the
// kernel ring gives every frame a slot of the snapshot length, so 65536 would
// leave room for only about 32 frames in the buffer, fewer than the search
// replies of one segment.
constexpr int kSnapLength = CaptureHelperWire::MaxFrame;
constexpr int kBufferSize = 4 * 1024 * 1024;

pcap_t *Fail(pcap_t *handle, std::string &reason, const std::string &text)
{
    reason = text;
    if (handle)
        pcap_close(handle);
    return nullptr;
}

} // namespace

// Immediate mode (else frames arrive tens of milliseconds late) and
// non-blocking, so that the loop waits in poll() on the capture and the
// window's socket together.
pcap_t *OpenLiveCapture(const char *adapter, bool forSending, std::string &reason)
{
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t *handle = pcap_create(adapter, error);
    if (!handle)
        return Fail(nullptr, reason, error);
    pcap_set_snaplen(handle, forSending ? 64 : kSnapLength);
    pcap_set_promisc(handle, forSending ? 0 : 1);
    pcap_set_timeout(handle, kReadTimeoutMs);
    pcap_set_immediate_mode(handle, 1);
    pcap_set_buffer_size(handle, forSending ? 64 * 1024 : kBufferSize);
    if (pcap_activate(handle) < 0)
        return Fail(handle, reason, pcap_geterr(handle));
    if (pcap_datalink(handle) != DLT_EN10MB)
        return Fail(handle, reason, "not an Ethernet device");
    if (forSending) {
        // The send handle never reads; a filter that refuses every frame keeps
        // the kernel from filling its buffer with traffic nobody takes.
        static struct bpf_insn refuseAll[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
        struct bpf_program program = {1, refuseAll};
        if (pcap_setfilter(handle, &program) != 0)
            return Fail(handle, reason, std::string("filter: ") + pcap_geterr(handle));
    } else {
        // Only the switch protocol's frames wake the helper; the kernel drops
        // the rest of the segment (a venue's audio multicast, a flood) before
        // it reaches the ring. The relay still checks each frame it passes up.
        // The kernel has taken a VLAN tag out of the frame before the filter
        // reads it, so a tagged frame would show the EtherType behind its tag
        // at offset 12 and pass, only for the relay to drop it with the tag
        // put back: it is refused first. The switches' management frames
        // are never tagged.
        static struct bpf_insn managementOnly[] = {
            BPF_STMT(BPF_LD | BPF_B | BPF_ABS, bpf_u_int32(SKF_AD_OFF + SKF_AD_VLAN_TAG_PRESENT)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3),
            BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 12),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (CaptureHelperWire::EtherType0 << 8) | CaptureHelperWire::EtherType1,
                     0, 1),
            BPF_STMT(BPF_RET | BPF_K, kSnapLength),
            BPF_STMT(BPF_RET | BPF_K, 0),
        };
        struct bpf_program program = {sizeof managementOnly / sizeof managementOnly[0], managementOnly};
        if (pcap_setfilter(handle, &program) != 0)
            return Fail(handle, reason, std::string("filter: ") + pcap_geterr(handle));
        // Our own frames come back on the capture otherwise. libpcap drops
        // them only after the kernel has copied each into the ring and woken
        // the reader; the socket option keeps them out of the ring.
        if (pcap_setdirection(handle, PCAP_D_IN) != 0)
            return Fail(handle, reason, std::string("direction: ") + pcap_geterr(handle));
        const int one = 1;
        if (setsockopt(pcap_fileno(handle), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one) != 0)
            return Fail(handle, reason, std::string("ignoring outgoing frames: ") + std::strerror(errno));
    }
    if (pcap_setnonblock(handle, 1, error) < 0)
        return Fail(handle, reason, error);
    return handle;
}
