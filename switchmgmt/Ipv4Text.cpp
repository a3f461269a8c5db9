/*
 * Converts between dotted IPv4 texts, dotted masks and decimal prefix lengths. Addresses and masks
 * go through one strict parser that packs the four parts into 32 bits, first part in the top byte.
 * The public functions write their output only on success and return false when given no place to
 * put it.
 */
#include "Ipv4Text.h"

#include <cstdint>

namespace {

// The four parts of a dotted text, each 0 to 255; false for any other shape.
bool ParseDotted(const std::string &text, uint32_t *value)
{
    uint32_t result = 0;
    int parts = 0;
    size_t pos = 0;
    for (;;) {
        const size_t dot = text.find('.', pos);
        const size_t end = dot == std::string::npos ? text.size() : dot;
        // An empty part ends here, which refuses "1..2.3", an empty text and a trailing dot.
        if (end == pos || ++parts > 4)
            return false;
        unsigned part = 0;
        for (size_t i = pos; i < end; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return false;
            part = part * 10 + unsigned(c - '0');
            // Tested after each digit, so a long run of digits cannot overflow `part`.
            if (part > 255)
                return false;
        }
        result = (result << 8) | part;
        if (dot == std::string::npos)
            break;
        pos = dot + 1;
    }
    if (parts != 4)
        return false;
    *value = result;
    return true;
}

} // namespace

bool NormalizeIpv4Address(const std::string &text, std::string *normalized)
{
    uint32_t value = 0;
    if (!normalized || !ParseDotted(text, &value))
        return false;
    *normalized = std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 255) + '.'
                  + std::to_string((value >> 8) & 255) + '.' + std::to_string(value & 255);
    return true;
}

bool SubnetMaskToPrefixLength(const std::string &mask, std::string *prefix)
{
    uint32_t value = 0;
    if (!prefix || !ParseDotted(mask, &value))
        return false;
    int ones = 0;
    while (ones < 32 && (value & (0x80000000u >> ones)))
        ++ones;
    // Anything set below the run of ones is a one after a zero.
    if (ones < 32 && (value << ones) != 0)
        return false;
    *prefix = std::to_string(ones);
    return true;
}

bool PrefixLengthToSubnetMask(const std::string &prefix, std::string *mask)
{
    if (!mask)
        return false;
    size_t i = 0;
    const bool negative = !prefix.empty() && prefix[0] == '-';
    if (negative || (!prefix.empty() && prefix[0] == '+'))
        i = 1;
    if (i >= prefix.size())
        return false;
    long n = 0;
    for (; i < prefix.size(); ++i) {
        const char c = prefix[i];
        if (c < '0' || c > '9')
            return false;
        if (n < 1000)   // anything this large is all ones already
            n = n * 10 + (c - '0');
    }
    if (negative)
        n = -n;
    std::string out;
    for (int octet = 0; octet < 4; ++octet, n -= 8) {
        // With "20" the octets see n = 20, 12, 4 and -4, giving 255, 255, 256 - 16 = 240 and 0.
        const int value = n >= 8 ? 255 : n >= 1 ? 256 - (1 << (8 - n)) : 0;
        if (octet)
            out += '.';
        out += std::to_string(value);
    }
    *mask = out;
    return true;
}
