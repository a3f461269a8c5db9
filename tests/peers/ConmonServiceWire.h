#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The ConMon service's own reading and writing of the wire: control messages
// little-endian, the conmon messages inside them big-endian. It is written
// apart from the library, with the offsets spelled out where they are used,
// so that a test passes only when both ends agree on the bytes themselves.
namespace ConmonServiceWire {

using Bytes = std::vector<uint8_t>;

inline uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Be16(const uint8_t *p) { return uint16_t((p[0] << 8) | p[1]); }

// A message under construction; the writers grow it as needed.
class Writer
{
public:
    explicit Writer(size_t size = 0) : m_bytes(size, 0) {}

    void Le16(size_t at, uint16_t v)
    {
        Fit(at + 2);
        m_bytes[at] = uint8_t(v);
        m_bytes[at + 1] = uint8_t(v >> 8);
    }
    void Le32(size_t at, uint32_t v)
    {
        Fit(at + 4);
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = uint8_t(v >> (8 * i));
    }
    void Be16(size_t at, uint16_t v)
    {
        Fit(at + 2);
        m_bytes[at] = uint8_t(v >> 8);
        m_bytes[at + 1] = uint8_t(v);
    }
    void Raw(size_t at, const void *data, size_t n)
    {
        Fit(at + n);
        if (n)
            std::memcpy(m_bytes.data() + at, data, n);
    }
    // A text in a fixed field, NUL-padded; the caller keeps it short enough.
    void Text(size_t at, const std::string &text, size_t field)
    {
        Fit(at + field);
        std::memcpy(m_bytes.data() + at, text.data(), text.size() < field ? text.size() : field - 1);
    }
    void Fit(size_t n)
    {
        if (m_bytes.size() < n)
            m_bytes.resize(n, 0);
    }

    size_t Size() const { return m_bytes.size(); }
    const Bytes &Data() const { return m_bytes; }
    Bytes &Data() { return m_bytes; }

private:
    Bytes m_bytes;
};

// A fixed text field of a received message: the text up to its NUL, or
// nothing when the field holds no NUL (or lies outside the message).
inline bool FieldText(const uint8_t *msg, size_t size, size_t at, size_t field, std::string &out)
{
    if (at > size)
        return false;
    const size_t room = size - at < field ? size - at : field;
    const void *nul = std::memchr(msg + at, 0, room);
    if (!nul)
        return false;
    out.assign(reinterpret_cast<const char *>(msg + at), static_cast<const uint8_t *>(nul) - (msg + at));
    return true;
}

// Control opcodes the service knows.
enum : uint16_t {
    OpNull = 0x0000,
    OpConnect = 0x0100,
    OpDisconnect = 0x0101,
    OpSetName = 0x0200,
    OpRegister = 0x0300,
    OpDeregister = 0x0301,
    OpSubscribe = 0x0310,
    OpUnsubscribe = 0x0311,
    OpSendMessage = 0x0400,
    OpNetworksChanged = 0x0500,
    OpNameChanged = 0x0501,
    OpDomainChanged = 0x0502,
    OpChannelMessage = 0x0510,
    OpNamedChannelMessage = 0x0511,
    OpSubscriptionsChanged = 0x0521,
};

enum : uint16_t { KindRequest = 0, KindResponse = 1, KindEvent = 2 };

inline const char *OpName(uint16_t op)
{
    switch (op) {
    case OpNull: return "NULL";
    case OpConnect: return "Connect";
    case OpDisconnect: return "Disconnect";
    case OpSetName: return "SetName";
    case OpRegister: return "Register";
    case OpDeregister: return "Deregister";
    case OpSubscribe: return "Subscribe";
    case OpUnsubscribe: return "Unsubscribe";
    case OpSendMessage: return "SendMessage";
    case OpNetworksChanged: return "NetworksChanged";
    case OpNameChanged: return "NameChanged";
    case OpDomainChanged: return "DomainChanged";
    case OpChannelMessage: return "ChannelMessage";
    case OpNamedChannelMessage: return "NamedChannelMessage";
    case OpSubscriptionsChanged: return "SubscriptionsChanged";
    default: return "Unknown";
    }
}

// The status type a device sends in answer to a platform query type; 0 for
// a type that is no query.
inline uint16_t AnswerType(uint16_t queryType)
{
    switch (queryType) {
    case 0x13: return 0x11;
    case 0x21: return 0x20;
    case 0x41: return 0x40;
    case 0x61: return 0x60;
    case 0x81: return 0x80;
    case 0x83: return 0x82;
    case 0x85: return 0x84;
    case 0xC1: return 0xC0;
    default: return 0;
    }
}

} // namespace ConmonServiceWire
