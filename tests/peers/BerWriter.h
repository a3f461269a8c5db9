#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The emulator's own BER writer. It is deliberately written apart from the
// program's codec and uses the common minimal two's complement form for
// INTEGERs (the program writes negative numbers with nine bytes), so that a
// test passes only when both sides agree on the wire and not merely on a
// shared mistake.
class BerWriter
{
public:
    void Integer(int64_t value)
    {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = uint8_t(uint64_t(value) >> (56 - 8 * i));
        int start = 0;
        // Drop leading bytes that only repeat the sign.
        while (start < 7 && ((bytes[start] == 0x00 && !(bytes[start + 1] & 0x80))
                             || (bytes[start] == 0xFF && (bytes[start + 1] & 0x80))))
            ++start;
        m_out.push_back(0x02);
        Length(size_t(8 - start));
        m_out.insert(m_out.end(), bytes + start, bytes + 8);
    }

    void Octets(const uint8_t *data, size_t length)
    {
        m_out.push_back(0x04);
        Length(length);
        m_out.insert(m_out.end(), data, data + length);
    }

    void Null()
    {
        m_out.push_back(0x05);
        m_out.push_back(0x00);
    }

    // A constructed element: Open writes the tag and reserves a long-form
    // length, Close fills it in.
    size_t Open(uint8_t tag)
    {
        m_out.push_back(tag);
        m_out.push_back(0x82);
        m_out.push_back(0);
        m_out.push_back(0);
        return m_out.size();
    }

    void Close(size_t opened)
    {
        const size_t length = m_out.size() - opened;
        m_out[opened - 2] = uint8_t(length >> 8);
        m_out[opened - 1] = uint8_t(length);
    }

    void Raw(const uint8_t *data, size_t length) { m_out.insert(m_out.end(), data, data + length); }

    const std::vector<uint8_t> &Bytes() const { return m_out; }

private:
    void Length(size_t length)
    {
        if (length < 0x80) {
            m_out.push_back(uint8_t(length));
        } else if (length < 0x100) {
            m_out.push_back(0x81);
            m_out.push_back(uint8_t(length));
        } else {
            m_out.push_back(0x82);
            m_out.push_back(uint8_t(length >> 8));
            m_out.push_back(uint8_t(length));
        }
    }

    std::vector<uint8_t> m_out;
};
