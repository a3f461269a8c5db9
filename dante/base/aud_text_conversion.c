/*
 * Converts between UTF-16 and UTF-8 through the tess codec, treating a NULL source as empty text
 * that yields length 0.
 */
#include "aud_string.h"

#include "TextCodec.h"

size_t aud_wcs_to_mbs(char *dst, const aud_wchar *src, size_t size)
{
    if (!src) {
        if (dst && size > 0)
            dst[0] = '\0';
        return 0;
    }
    return tess_utf16_to_utf8(dst, size, src);
}

size_t aud_mbs_to_wcs(aud_wchar *dst, const char *src, size_t size)
{
    if (!src) {
        if (dst && size > 0)
            dst[0] = 0;
        return 0;
    }
    return tess_utf8_to_utf16(dst, size, src);
}
