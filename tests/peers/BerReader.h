#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The emulator's own BER reader: strict about tags and lengths, so that a
// malformed request from the program shows up as "undecodable" in the log.
class BerReader
{
public:
    BerReader(const uint8_t *data, size_t length) : m_data(data), m_left(length) {}

    bool Ok() const { return m_ok; }
    size_t Left() const { return m_left; }

    uint8_t PeekTag() const { return m_left ? m_data[0] : 0; }

    // Reads a tag and its length; the content stays to be read.
    bool Header(uint8_t wantTag, size_t &length)
    {
        if (!m_ok || m_left < 2 || m_data[0] != wantTag)
            return Fail();
        size_t used = 1;
        size_t len = m_data[1];
        ++used;
        if (len & 0x80) {
            const size_t n = len & 0x7F;
            if (n > 2 || m_left < used + n)
                return Fail();
            len = 0;
            for (size_t i = 0; i < n; ++i)
                len = (len << 8) | m_data[used + i];
            used += n;
        }
        if (m_left - used < len)
            return Fail();
        m_data += used;
        m_left -= used;
        length = len;
        return true;
    }

    bool Integer(int64_t &value)
    {
        size_t len = 0;
        if (!Header(0x02, len) || len > 9)
            return Fail();
        uint64_t v = (len && (m_data[0] & 0x80)) ? ~uint64_t(0) : 0;
        for (size_t i = 0; i < len; ++i)
            v = (v << 8) | m_data[i];
        Skip(len);
        value = int64_t(v);
        return true;
    }

    bool Octets(std::vector<uint8_t> &bytes)
    {
        size_t len = 0;
        if (!Header(0x04, len))
            return false;
        bytes.assign(m_data, m_data + len);
        Skip(len);
        return true;
    }

    bool Null()
    {
        size_t len = 0;
        if (!Header(0x05, len) || len != 0)
            return Fail();
        return true;
    }

    // Enters a constructed element; returns a reader over its content and
    // steps this one past it.
    BerReader Enter(uint8_t tag)
    {
        size_t len = 0;
        if (!Header(tag, len)) {
            BerReader bad(nullptr, 0);
            bad.m_ok = false;
            return bad;
        }
        BerReader inner(m_data, len);
        Skip(len);
        return inner;
    }

private:
    bool Fail()
    {
        m_ok = false;
        return false;
    }
    void Skip(size_t n)
    {
        m_data += n;
        m_left -= n;
    }

    const uint8_t *m_data;
    size_t m_left;
    bool m_ok = true;
};
