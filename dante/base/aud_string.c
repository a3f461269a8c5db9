/*
 * Copies, appends and compares text without allocating. The copy and append functions measure the
 * whole source even when it is cut, which is how they can report the full length, so sources must
 * be NUL-terminated.
 */
#include "aud_string.h"

#include <ctype.h>
#include <stdarg.h>
#include <string.h>

size_t aud_strlcpy(char *dst, const char *src, size_t size)
{
    const size_t length = strlen(src);
    /* Size 0 writes nothing and keeps size - 1 from wrapping. Copying "abcdef" with size 4 stores
       "abc" and returns 6. */
    if (size > 0) {
        const size_t n = length < size - 1 ? length : size - 1;
        memcpy(dst, src, n);
        dst[n] = '\0';
    }
    return length;
}

size_t aud_wstrlen(const aud_wchar *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

size_t aud_wstrlcpy(aud_wchar *dst, const aud_wchar *src, size_t size)
{
    const size_t length = aud_wstrlen(src);
    if (size > 0) {
        const size_t n = length < size - 1 ? length : size - 1;
        /* n counts 16-bit units, so it is scaled to bytes for memcpy. */
        memcpy(dst, src, n * sizeof *dst);
        dst[n] = 0;
    }
    return length;
}

size_t aud_strlcat(char *dst, const char *src, size_t size)
{
    const size_t used = strnlen(dst, size);
    if (used == size)
        return size;
    return used + aud_strlcpy(dst + used, src, size - used);
}

size_t aud_strlcat_many(char *dst, size_t size, ...)
{
    va_list args;
    va_start(args, size);
    size_t used = strnlen(dst, size);
    /* Size 0 also lands here as full, so size - 1 below is never computed from 0. */
    const aud_bool full = used == size;
    size_t total = full ? size : used;
    aud_bool fits = !full;
    for (const char *s = va_arg(args, const char *); s; s = va_arg(args, const char *)) {
        const size_t length = strlen(s);
        if (fits) {
            if (used + length < size) {
                memcpy(dst + used, s, length);
                used += length;
                dst[used] = '\0';
            } else {
                /* With "ab" in dst, size 6 and "cd", "efg", "h" to append, room is 1 at "efg", dst
                   ends as "abcde" and the total is 8. Since used stays at 4, clearing fits is what
                   stops "h" from overwriting the "e". */
                const size_t room = size - 1 - used;
                memcpy(dst + used, s, room);
                dst[size - 1] = '\0';
                fits = false;
            }
        }
        total += length;
    }
    va_end(args);
    return total;
}

int aud_strcasecmp(const char *a, const char *b)
{
    /* tolower is undefined for negative values other than EOF, so bytes above 127 must be read as
       unsigned. */
    const unsigned char *p = (const unsigned char *)a;
    const unsigned char *q = (const unsigned char *)b;
    for (;; ++p, ++q) {
        const int d = tolower(*p) - tolower(*q);
        if (d != 0 || *p == '\0')
            return d;
    }
}

aud_bool aud_strcaseequal(const char *a, const char *b)
{
    /* This also makes two NULLs equal, and the next test keeps a single NULL from reaching
       aud_strcasecmp. */
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return aud_strcasecmp(a, b) == 0;
}
