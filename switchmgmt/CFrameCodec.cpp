/*
 * Converts a management message to the BER bytes of one frame payload and back. Encoding checks
 * the PDU type and the arguments first, then writes nested elements front to back and patches each
 * constructed length once its content is known. Decoding walks the bytes once with a cursor: the
 * envelope, then the PDU tag, whose type is accepted only under the version just read, then the
 * body fields in their fixed order. Both cursors live on the stack of the call, so calls share
 * nothing but the buffers and records their callers pass in.
 */
#include "CFrameCodec.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char TagInteger = 0x02;
constexpr unsigned char TagOctetString = 0x04;
constexpr unsigned char TagNull = 0x05;
constexpr unsigned char TagSequence = 0x30;
// Application class with the constructed bit set; the low five bits are free for the PDU type, so
// type 8 goes out as 0x68.
constexpr unsigned char TagApplicationConstructed = 0x60;
constexpr int MaxConstructedLength = 0xFFFF; // what 0x82 hi lo can carry

// Appends BER elements to the caller's buffer. The first write that does not
// fit clears `ok`; later writes do nothing, so the caller checks once.
class Writer
{
public:
    Writer(unsigned char *buffer, int capacity) : m_buf(buffer), m_cap(capacity) {}

    bool ok() const { return m_ok; }
    int position() const { return m_pos; }

    void Byte(unsigned char b)
    {
        if (!m_ok || m_pos >= m_cap) {
            m_ok = false;
            return;
        }
        m_buf[m_pos++] = b;
    }

    // One copy: a firmware block's 512 bytes go through here for every frame.
    void Bytes(const unsigned char *data, int n)
    {
        if (!m_ok || n <= 0)
            return;
        // Compares with the room left instead of adding n to the position, so a large n cannot
        // overflow the sum. Nothing is copied unless all of it fits.
        if (n > m_cap - m_pos) {
            m_ok = false;
            return;
        }
        std::memcpy(m_buf + m_pos, data, size_t(n));
        m_pos += n;
    }

    // Takes the shortest form that holds n: 5 gives 05, 200 gives 81 C8, and 300 gives 82 01 2C. A
    // larger value than two bytes can hold fails the writer like a full buffer.
    void Length(int n)
    {
        if (n < 0x80) {
            Byte(static_cast<unsigned char>(n));
        } else if (n < 0x100) {
            Byte(0x81);
            Byte(static_cast<unsigned char>(n));
        } else if (n <= MaxConstructedLength) {
            Byte(0x82);
            Byte(static_cast<unsigned char>(n >> 8));
            Byte(static_cast<unsigned char>(n));
        } else {
            m_ok = false;
        }
    }

    // Minimal big-endian bytes of the 64-bit pattern, with a 0x00 in front
    // when the top bit is set. A negative value therefore goes out as nine
    // bytes (0x00 and its two's complement), the form the switches expect.
    void Integer(int64_t value)
    {
        const uint64_t u = static_cast<uint64_t>(value);
        unsigned char raw[8];
        for (int i = 0; i < 8; ++i)
            raw[i] = static_cast<unsigned char>(u >> (56 - 8 * i));
        // Stops at index 7 at the latest, so zero still has one content byte (02 01 00). For 128
        // the first kept byte is 0x80, which needs the pad: 02 02 00 80. Without it a reader would
        // take the value as negative.
        int first = 0;
        while (first < 7 && raw[first] == 0)
            ++first;
        const bool pad = (raw[first] & 0x80) != 0;
        Byte(TagInteger);
        Length(8 - first + (pad ? 1 : 0));
        if (pad)
            Byte(0x00);
        Bytes(raw + first, 8 - first);
    }

    // With n of 0 only the tag and a zero length go out, because Bytes ignores an empty copy. The
    // caller vouches that data holds n bytes.
    void OctetString(const unsigned char *data, int n)
    {
        Byte(TagOctetString);
        Length(n);
        Bytes(data, n);
    }

    void Null()
    {
        Byte(TagNull);
        Byte(0x00);
    }

    // Constructed elements carry the three-byte long form, filled in once
    // their content is written.
    int Begin(unsigned char tag)
    {
        Byte(tag);
        // This offset of the first length byte is what End needs back. If the buffer ran out it is
        // meaningless, but End then returns before using it.
        const int at = m_pos;
        Byte(0);
        Byte(0);
        Byte(0);
        return at;
    }

    // Must be called right after the last content byte, inner elements before outer ones, since
    // the content is whatever lies between the three length bytes and the current position. With
    // at = 1 and the position at 50, the content is 46 bytes and the length becomes 82 00 2E.
    void End(int at)
    {
        if (!m_ok)
            return;
        const int content = m_pos - (at + 3);
        if (content > MaxConstructedLength) {
            m_ok = false;
            return;
        }
        m_buf[at] = 0x82;
        m_buf[at + 1] = static_cast<unsigned char>(content >> 8);
        m_buf[at + 2] = static_cast<unsigned char>(content);
    }

private:
    unsigned char *m_buf;
    int m_cap;
    // Stays within 0 to m_cap, because Byte and Bytes check the room before they advance it.
    int m_pos = 0;
    bool m_ok = true;
};

// Runs before anything is written: the counts and lengths checked here later decide how many bytes
// are read out of the message's fixed-size arrays, where the writer checks only its own buffer.
bool ValidRequestArguments(const ManagementMessage &m)
{
    switch (m.type) {
    case PduSearchRequest:
        return m.body.searchRequest.count >= 0 && m.body.searchRequest.count <= SearchRequestListSize;
    case PduFirmwareBlock:
        return m.body.firmwareBlock.length >= 0 && m.body.firmwareBlock.length <= FirmwareBlockSize;
    case PduParamRequest: {
        const ParamRequest &r = m.body.paramRequest;
        if (r.valueKind < ValueInteger || r.valueKind > ValueNull)
            return false;
        // The octet length matters only for an octet string; for the other kinds it is not looked
        // at, so it may hold anything.
        if (r.valueKind == ValueOctetString && (r.octetLength < 0 || r.octetLength > ParamValueSize))
            return false;
        return r.indexKind >= 0 && r.indexKind <= IndexKindMax;
    }
    default:
        return true;
    }
}

// Relies on ValidRequestArguments having passed, so the default value branch stands for NULL and
// the default index branch for kind 0.
void WriteParamRequest(Writer &w, const ParamRequest &r)
{
    w.Integer(r.part);
    w.Integer(r.operation);
    // The parameter number travels as a two-byte string, high byte first, not as an INTEGER:
    // 0x0102 becomes 04 02 01 02, and a leading zero byte is kept.
    const unsigned char id[2] = {static_cast<unsigned char>(r.parameterId >> 8),
                                 static_cast<unsigned char>(r.parameterId)};
    w.OctetString(id, 2);
    switch (r.valueKind) {
    case ValueInteger: w.Integer(r.value.integer); break;
    case ValueOctetString: w.OctetString(r.value.octets, r.octetLength); break;
    default: w.Null(); break;
    }
    const int index = w.Begin(TagSequence);
    // The index kind alone decides which member of the index is read and how many elements follow.
    // The SEQUENCE is written even for kind 0, as 30 82 00 00.
    switch (r.indexKind) {
    case 1: case 3: case 4: case 9: case 11: case 12:
        w.Integer(r.index.integers[0]);
        break;
    case 2:
        w.OctetString(r.index.mac, MacLength);
        break;
    case 5: case 6: case 7: case 8: case 10:
        w.Integer(r.index.integers[0]);
        w.Integer(r.index.integers[1]);
        break;
    default: // 0: empty
        break;
    }
    w.End(index);
}

// Reads BER elements from the received bytes; every read first checks that
// its bytes are there and fails otherwise, leaving the reader unusable.
class Reader
{
public:
    Reader(const unsigned char *bytes, int length) : m_p(bytes), m_left(length) {}

    int left() const { return m_left; }

    bool Byte(unsigned char &b)
    {
        if (m_left < 1)
            return false;
        b = *m_p++;
        --m_left;
        return true;
    }

    // Leaves the cursor in place, so the element's own reader can still consume and check the tag.
    bool Peek(unsigned char &b) const
    {
        if (m_left < 1)
            return false;
        b = *m_p;
        return true;
    }

    // Short form, or 0x8n followed by n length bytes (up to four, leading
    // zeros allowed: a sender may use a long form for any length). Whether
    // the element fits in what is left of the frame is its reader's check;
    // a value past what an int holds cannot fit in any frame.
    bool Length(int &n)
    {
        unsigned char b;
        if (!Byte(b))
            return false;
        if (b < 0x80) {
            n = b;
            return true;
        }
        const int count = b & 0x7F;
        if (count > 4)
            return false;
        // Gathers the length bytes high byte first: 82 01 2C gives 300. Four bytes can reach
        // 0xFFFFFFFF, hence the unsigned type and the check against INT32_MAX before the
        // conversion to int.
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (!Byte(b))
                return false;
            value = (value << 8) | b;
        }
        if (value > uint32_t(INT32_MAX))
            return false;
        n = int(value);
        return true;
    }

    bool Skip(int n)
    {
        if (n < 0 || n > m_left)
            return false;
        m_p += n;
        m_left -= n;
        return true;
    }

    bool Tag(unsigned char expected)
    {
        unsigned char b;
        return Byte(b) && b == expected;
    }

    // Tag and a length that fits in what is left.
    bool Header(unsigned char expected, int &n)
    {
        // The order matters: m_left is compared after the tag and length bytes have been consumed,
        // so it counts content only. Callers may then read n bytes at m_p without another check.
        return Tag(expected) && Length(n) && n <= m_left;
    }

    bool Integer(int64_t &value)
    {
        int n;
        if (!Header(TagInteger, n))
            return false;
        // Keeps the low eight bytes of a longer integer. This is how the nine-byte form of a
        // negative value comes back: for -1 the leading 00 is skipped and eight FF bytes remain.
        if (n > 8) {
            Skip(n - 8);
            n = 8;
        }
        uint64_t u = 0;
        // Starts from all ones when the first kept byte has its top bit set, so a short negative
        // is sign-extended: the single byte FE gives -2. Empty content gives 0.
        if (n > 0 && (m_p[0] & 0x80))
            u = ~uint64_t(0);
        for (int i = 0; i < n; ++i)
            u = (u << 8) | m_p[i];
        Skip(n);
        value = static_cast<int64_t>(u);
        return true;
    }

    // Keeps the low 32 bits without a range check, so 00 FF FF FF FF is read as -1.
    bool Integer32(int32_t &value)
    {
        int64_t v;
        if (!Integer(v))
            return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
        return true;
    }

    // Reply status: 0 to 8 as sent, anything else the invalid marker.
    bool Status(int32_t &status)
    {
        int64_t v;
        if (!Integer(v))
            return false;
        status = (v >= 0 && v <= 8) ? static_cast<int32_t>(v) : StatusInvalid;
        return true;
    }

    // Copies at most `size` bytes into the field and zero-fills the rest;
    // surplus bytes of a longer string are skipped.
    bool OctetString(unsigned char *field, int size, int32_t *copied = nullptr)
    {
        int n;
        if (!Header(TagOctetString, n))
            return false;
        // For a field of 6, a string of 4 is followed by two zeros, and of a string of 8 the last
        // two bytes are dropped. `copied` reports the bytes stored, not the length sent.
        const int take = n < size ? n : size;
        std::memcpy(field, m_p, static_cast<size_t>(take));
        std::memset(field + take, 0, static_cast<size_t>(size - take));
        Skip(n);
        if (copied)
            *copied = take;
        return true;
    }

    bool Null()
    {
        int n;
        return Tag(TagNull) && Length(n) && n == 0;
    }

    // Reads 6-byte strings into `list` while fewer bytes than the enclosing
    // SEQUENCE's length are consumed, at most `capacity` of them.
    bool MacList(unsigned char (*list)[MacLength], int capacity, int32_t &count)
    {
        int n;
        if (!Header(TagSequence, n))
            return false;
        // Consumption is measured as the drop in m_left. An entry of six bytes with a one-byte
        // length takes 8, so n = 16 yields two entries. When the capacity is reached first, the
        // remaining entries stay unread; both callers read the list as the last field of their
        // body.
        const int start = m_left;
        count = 0;
        while (start - m_left < n && count < capacity) {
            if (!OctetString(list[count], MacLength))
                return false;
            ++count;
        }
        return true;
    }

private:
    const unsigned char *m_p;
    // Falls in step with every advance of m_p, so m_p plus m_left is the end of the input
    // throughout.
    int m_left;
};

bool ReadBody(Reader &r, ManagementMessage &m, int type)
{
    // The PDU length is read to move past it, and is not compared with the body: the reads below
    // are bounded by the end of the input.
    int pduLength;
    if (!r.Length(pduLength))
        return false;

    ManagementBody &b = m.body;
    // A notification is recognised by the version and has its own layout, chosen by its code
    // instead of the PDU type, so it must be handled before the switch on type.
    if (m.version == MessageVersionNotification) {
        NotificationBody &nb = b.notification;
        unsigned char code[2];
        if (!r.OctetString(code, 2))
            return false;
        nb.code = static_cast<uint16_t>((code[0] << 8) | code[1]);
        int n;
        if (!r.Header(TagSequence, n))
            return false;
        // The code fixes how many integers follow: two for 0x0201, three for 0x0501. With 0x0201,
        // i3 is not assigned here.
        if (nb.code == 0x0201)
            return r.Integer32(nb.i1) && r.Integer32(nb.i2);
        if (nb.code == 0x0501)
            return r.Integer32(nb.i1) && r.Integer32(nb.i2) && r.Integer32(nb.i3);
        return false;
    }

    switch (type) {
    case PduSearchRequest: {
        SearchRequestBody &s = b.searchRequest;
        return r.Integer32(s.value) && r.OctetString(s.mac, MacLength)
               && r.MacList(s.list, SearchRequestListSize, s.count);
    }
    // Both texts are limited to SearchReplyTextSize - 1 bytes, so even the longest one sent does
    // not reach the byte at index SearchReplyTextSize - 1.
    case PduSearchReply: {
        SearchReplyBody &s = b.searchReply;
        return r.Status(s.status) && r.OctetString(s.mac, MacLength) && r.Integer32(s.aux)
               && r.OctetString(reinterpret_cast<unsigned char *>(s.modelName), SearchReplyTextSize - 1)
               && r.OctetString(reinterpret_cast<unsigned char *>(s.systemName), SearchReplyTextSize - 1)
               && r.MacList(s.ports, SearchReplyPortCount, s.portCount);
    }
    case PduFirmwareStartReply:
    case PduFirmwareBlockReply:
        return r.Status(b.status.status);
    case PduParamResponse: {
        ParamResponse &p = b.paramResponse;
        if (!r.Status(p.status) || !r.Integer32(p.more))
            return false;
        // The value's tag tells its kind, and the catalogue's expected kind is not known here;
        // MapParamStatus compares the two later. The tag is only peeked at because the readers
        // below expect to consume it themselves.
        unsigned char tag;
        if (!r.Peek(tag))
            return false;
        switch (tag) {
        case TagInteger:
            p.valueKind = ValueInteger;
            return r.Integer(p.value.integer);
        case TagOctetString:
            p.valueKind = ValueOctetString;
            return r.OctetString(p.value.octets, ParamValueSize, &p.octetLength);
        case TagNull:
            p.valueKind = ValueNull;
            return r.Null();
        default:
            return false;
        }
    }
    case PduTrap20:
    case PduTrap24:
    case PduTrap25:
        return r.Integer32(b.trap.a) && r.Integer32(b.trap.b);
    case PduTrap21:
    case PduTrap23:
    case PduTrap26:
        return r.Integer32(b.trap.a);
    case PduTrap22:
        return true;
    default:
        return false;
    }
}

// Ties each PDU type to the one version it may arrive under, so ReadBody is not entered for a
// mismatched pair; PduTrap24 in a base-version message is refused, for example. A new receivable
// type needs an entry here and a case in ReadBody.
bool Receivable(int version, int type)
{
    switch (version) {
    case MessageVersionBase:
        switch (type) {
        case PduSearchRequest: case PduSearchReply: case PduFirmwareStartReply:
        case PduFirmwareBlockReply: case PduParamResponse:
        case PduTrap20: case PduTrap21: case PduTrap22: case PduTrap23:
            return true;
        default:
            return false;
        }
    case MessageVersionTrap2:
        return type == PduTrap24 || type == PduTrap25 || type == PduTrap26;
    case MessageVersionNotification:
        return type == PduNotification;
    default:
        return false;
    }
}

} // namespace

int CFrameCodec::EncodeMessage(unsigned char *buffer, int *outLength, const ManagementMessage &message,
                               int capacity) const
{
    if (outLength)
        *outLength = 0;
    // Requiring MinPayload bytes of room up front is what lets the padding at the end run without
    // a check of its own.
    if (!buffer || !outLength || capacity < MinPayload)
        return 2;
    switch (message.type) {
    case PduSearchRequest: case PduFirmwareStart: case PduFirmwareBlock:
    case PduAbort: case PduParamRequest:
        break;
    default:
        return -1;
    }
    if (!ValidRequestArguments(message))
        return 2;

    Writer w(buffer, capacity);
    const int whole = w.Begin(TagSequence);
    w.Integer(message.version);
    w.Integer(message.sequence);
    w.OctetString(message.source, MacLength);
    w.OctetString(message.destination, MacLength);

    // The type check above keeps this sum within the application tags; DecodeMessage recovers the
    // type from the low five bits.
    const int pdu = w.Begin(static_cast<unsigned char>(TagApplicationConstructed + message.type));
    const ManagementBody &b = message.body;
    switch (message.type) {
    case PduSearchRequest: {
        w.Integer(b.searchRequest.value);
        w.OctetString(b.searchRequest.mac, MacLength);
        const int list = w.Begin(TagSequence);
        for (int i = 0; i < b.searchRequest.count; ++i)
            w.OctetString(b.searchRequest.list[i], MacLength);
        w.End(list);
        break;
    }
    case PduFirmwareBlock:
        w.Integer(b.firmwareBlock.blockNumber);
        w.OctetString(b.firmwareBlock.data, b.firmwareBlock.length);
        break;
    case PduParamRequest:
        WriteParamRequest(w, b.paramRequest);
        break;
    default: // firmware start and abort carry nothing
        break;
    }
    // The PDU closes before the outer SEQUENCE, and both before the padding, so neither length
    // counts the filler bytes.
    w.End(pdu);
    w.End(whole);
    if (!w.ok())
        return -1;

    int written = w.position();
    // A message of 40 bytes gets six zero bytes and is reported as 46. Clearing them also keeps
    // old buffer contents out of the frame.
    if (written < MinPayload) {
        std::memset(buffer + written, 0, static_cast<size_t>(MinPayload - written));
        written = MinPayload;
    }
    *outLength = written;
    return 0;
}

namespace {

// Shared by both decoders, and leaves the reader at the PDU tag. The outer length is parsed but
// not used, and bytes after the message, such as padding, are not examined.
bool ReadEnvelope(Reader &r, ManagementMessage &m)
{
    int ignored;
    if (!r.Tag(TagSequence) || !r.Length(ignored))
        return false;
    int32_t version, sequence;
    if (!r.Integer32(version) || !r.Integer32(sequence) || !r.OctetString(m.source, MacLength)
        || !r.OctetString(m.destination, MacLength))
        return false;
    m.version = version;
    m.sequence = sequence;
    return true;
}

} // namespace

// Never looks at the PDU tag, so it succeeds for types DecodeMessage refuses, and leaves the
// record's type at its initial value.
int CFrameCodec::DecodeEnvelope(ManagementMessage *message, const unsigned char *bytes, int length) const
{
    if (!message)
        return -1;
    *message = ManagementMessage{};
    if (!bytes || length <= 0)
        return -1;
    Reader r(bytes, length);
    return ReadEnvelope(r, *message) ? 0 : -1;
}

int CFrameCodec::DecodeMessage(ManagementMessage *message, const unsigned char *bytes, int length) const
{
    if (!message)
        return -1;
    *message = ManagementMessage{};
    if (!bytes || length <= 0)
        return -1;
    ManagementMessage &m = *message;

    Reader r(bytes, length);
    if (!ReadEnvelope(r, m))
        return -1;

    unsigned char tag;
    if (!r.Byte(tag))
        return -1;
    // Requires the application class (top bits 01) and the constructed bit. For 0x62 both hold and
    // the low five bits give type 2.
    if ((tag & 0xC0) != 0x40 || (tag & 0x20) == 0)
        return -1;
    const int type = tag & 0x1F;
    if (!Receivable(m.version, type))
        return -1;
    if (!ReadBody(r, m, type))
        return -1;
    // Set last, so the type is filled in only when the whole body has been read.
    m.type = type;
    return 0;
}
