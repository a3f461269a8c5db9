// libFuzzer target: the decoder must take any bytes without reading past them
// or leaving a record outside its field ranges, and the encoder must take any
// record without writing past its buffer.
#include "CFrameCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok)
{
    if (!ok)
        abort();
}

bool Terminated(const char *text, int size)
{
    return std::memchr(text, 0, static_cast<size_t>(size)) != nullptr;
}

void CheckDecoded(const ManagementMessage &m)
{
    const ManagementBody &b = m.body;
    switch (m.version) {
    case MessageVersionBase:
        switch (m.type) {
        case PduSearchRequest:
            Check(b.searchRequest.count >= 0 && b.searchRequest.count <= SearchRequestListSize);
            break;
        case PduSearchReply:
            Check(b.searchReply.portCount >= 0 && b.searchReply.portCount <= SearchReplyPortCount);
            Check((b.searchReply.status >= 0 && b.searchReply.status <= 8) || b.searchReply.status == StatusInvalid);
            Check(Terminated(b.searchReply.modelName, SearchReplyTextSize));
            Check(Terminated(b.searchReply.systemName, SearchReplyTextSize));
            break;
        case PduFirmwareStartReply:
        case PduFirmwareBlockReply:
            Check((b.status.status >= 0 && b.status.status <= 8) || b.status.status == StatusInvalid);
            break;
        case PduParamResponse:
            Check(b.paramResponse.valueKind >= ValueInteger && b.paramResponse.valueKind <= ValueNull);
            Check(b.paramResponse.octetLength >= 0 && b.paramResponse.octetLength <= ParamValueSize);
            break;
        default:
            Check(m.type >= PduTrap20 && m.type <= PduTrap23);
        }
        break;
    case MessageVersionTrap2:
        Check(m.type >= PduTrap24 && m.type <= PduTrap26);
        break;
    case MessageVersionNotification:
        Check(m.type == PduNotification);
        Check(b.notification.code == 0x0201 || b.notification.code == 0x0501);
        break;
    default:
        Check(false);
    }
}

// A decoded search request is the one PDU both directions know: it must
// encode and decode back to the same record.
void CheckRoundTrip(const CFrameCodec &codec, const ManagementMessage &m)
{
    unsigned char buf[1600];
    int len = 0;
    Check(codec.EncodeMessage(buf, &len, m, sizeof buf) == 0);
    ManagementMessage back;
    Check(codec.DecodeMessage(&back, buf, len) == 0);
    Check(back.version == m.version && back.sequence == m.sequence && back.type == m.type);
    Check(std::memcmp(back.source, m.source, MacLength) == 0);
    Check(std::memcmp(back.destination, m.destination, MacLength) == 0);
    Check(std::memcmp(&back.body.searchRequest, &m.body.searchRequest, sizeof m.body.searchRequest) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CFrameCodec codec;
    const int length = size > 4096 ? 4096 : static_cast<int>(size);

    ManagementMessage m;
    if (codec.DecodeMessage(&m, data, length) == 0) {
        CheckDecoded(m);
        if (m.version == MessageVersionBase && m.type == PduSearchRequest)
            CheckRoundTrip(codec, m);
    }

    // The same bytes as a record to encode, into a buffer of exactly the
    // capacity given, so that any write past it is caught.
    if (size >= 2) {
        ManagementMessage rec{};
        std::memcpy(&rec, data + 2, size - 2 < sizeof rec ? size - 2 : sizeof rec);
        rec.type = data[0] % 10;
        const int capacity = 40 + data[1] * 3;
        unsigned char *buf = static_cast<unsigned char *>(malloc(static_cast<size_t>(capacity)));
        int len = -1;
        const int rc = codec.EncodeMessage(buf, &len, rec, capacity);
        Check(rc == 0 || rc == 2 || rc == -1);
        Check(rc == 0 ? (len >= CFrameCodec::MinPayload && len <= capacity) : len == 0);
        free(buf);
    }
    return 0;
}
