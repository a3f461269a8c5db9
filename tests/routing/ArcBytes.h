#ifndef ARCBYTES_H
#define ARCBYTES_H
// A datagram written byte by byte at given offsets, so that a test can make
// exactly the well-formed or broken message it needs, independently of the
// library's own encoder.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct ArcBytes
{
    std::vector<uint8_t> b;

    ArcBytes(uint16_t version, uint16_t opcode, uint16_t result, uint16_t sequence = 1)
    {
        b.resize(10);
        put16(0, version);
        put16(4, sequence);
        put16(6, opcode);
        put16(8, result);
    }
    void grow(size_t size)
    {
        if (b.size() < size)
            b.resize(size);
    }
    ArcBytes &put8(size_t at, uint8_t v)
    {
        grow(at + 1);
        b[at] = v;
        return *this;
    }
    ArcBytes &put16(size_t at, uint16_t v)
    {
        grow(at + 2);
        b[at] = uint8_t(v >> 8);
        b[at + 1] = uint8_t(v);
        return *this;
    }
    ArcBytes &put32(size_t at, uint32_t v)
    {
        put16(at, uint16_t(v >> 16));
        return put16(at + 2, uint16_t(v));
    }
    ArcBytes &text(size_t at, const std::string &s)
    {
        grow(at + s.size() + 1);
        std::memcpy(b.data() + at, s.c_str(), s.size() + 1);
        return *this;
    }
    // Body start: reserved slots and item count.
    ArcBytes &items(uint8_t count)
    {
        put8(10, 0);
        return put8(11, count);
    }
    // Sets the length field to the bytes written (or to a given, wrong, one).
    std::vector<uint8_t> done(int lengthField = -1)
    {
        put16(2, uint16_t(lengthField < 0 ? b.size() : size_t(lengthField)));
        return b;
    }
};

#endif
