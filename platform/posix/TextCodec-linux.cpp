#include "TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
const char kUtf16[] = "UTF-16LE";
#else
const char kUtf16[] = "UTF-16BE";
#endif

// Converts in one call into a buffer large enough for the whole text, and
// stops quietly at the first sequence that has no conversion.
std::vector<char> Convert(const char *to, const char *from, const char *in, size_t inBytes, size_t outBytes)
{
    std::vector<char> out(outBytes);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    char *inp = const_cast<char *>(in);
    char *outp = out.data();
    size_t inLeft = inBytes;
    size_t outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

size_t Utf16Length(const uint16_t *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

extern "C" size_t tess_utf16_to_utf8(char *dst, size_t size, const uint16_t *src)
{
    const size_t units = Utf16Length(src);
    // At most three bytes per UTF-16 unit (a surrogate pair's four bytes
    // stand for two units).
    const std::vector<char> bytes =
        Convert("UTF-8", kUtf16, reinterpret_cast<const char *>(src), units * 2, units * 3 + 4);
    const size_t total = bytes.size();
    if (dst && size > 0) {
        size_t n = total < size - 1 ? total : size - 1;
        // Never store part of a character: back off over continuation bytes
        // to the lead byte of a sequence that no longer fits.
        if (n < total) {
            while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
                --n;
        }
        std::memcpy(dst, bytes.data(), n);
        dst[n] = '\0';
    }
    return total;
}

extern "C" size_t tess_utf8_to_utf16(uint16_t *dst, size_t size, const char *src)
{
    const size_t len = std::strlen(src);
    const std::vector<char> bytes = Convert(kUtf16, "UTF-8", src, len, len * 2 + 4);
    const size_t total = bytes.size() / 2;
    if (dst && size > 0) {
        size_t n = total < size - 1 ? total : size - 1;
        std::memcpy(dst, bytes.data(), n * 2);
        // A high surrogate whose partner did not fit is dropped.
        if (n > 0 && n < total && dst[n - 1] >= 0xD800 && dst[n - 1] <= 0xDBFF)
            --n;
        dst[n] = 0;
    }
    return total;
}
