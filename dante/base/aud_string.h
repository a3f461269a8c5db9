#ifndef AUD_STRING_H
#define AUD_STRING_H

/* Bounded string helpers. Every copy and append keeps the destination
 * NUL-terminated within its size and returns the length the whole result
 * would have had, so a result of size or more means truncation. */

#include "aud_platform.h"

AUD_BEGIN_DECLS

/* Copies at most size - 1 characters and a NUL; returns strlen(src). */
size_t aud_strlcpy(char *dst, const char *src, size_t size);

/* aud_strlcpy in 16-bit characters (size and result in characters). */
size_t aud_wstrlcpy(aud_wchar *dst, const aud_wchar *src, size_t size);

/* Length of a NUL-terminated 16-bit string. */
size_t aud_wstrlen(const aud_wchar *s);

/* Appends src within size; returns the length the whole string would have
 * had. When dst holds no NUL within size it returns size and writes nothing. */
size_t aud_strlcat(char *dst, const char *src, size_t size);

/* Appends a NULL-ended run of strings within size and returns the length
 * reached. When a string does not fit, the result still counts the full
 * lengths of it and of all later strings, and dst ends with a NUL at its last
 * byte. When dst is already full (no NUL within size) nothing is written and
 * the result is size plus the lengths of all the strings, so a result of
 * size or more always means the strings did not fit. */
size_t aud_strlcat_many(char *dst, size_t size, ...);

/* Compares without regard to case (tolower on each character); the
 * difference of the first unequal lower-cased characters. */
int aud_strcasecmp(const char *a, const char *b);

/* True when a and b are the same pointer, or both are non-NULL and equal
 * without regard to case; false when only one is NULL. */
aud_bool aud_strcaseequal(const char *a, const char *b);

/* Bounded conversions between 16-bit (UTF-16) and multibyte (UTF-8) text.
 * Each converts up to the end of src or the first character it cannot
 * convert, writes what fits of that and a NUL (when size > 0), and returns
 * the length (in destination units, without the NUL) the conversion up to
 * that point needs. */
size_t aud_wcs_to_mbs(char *dst, const aud_wchar *src, size_t size);
size_t aud_mbs_to_wcs(aud_wchar *dst, const char *src, size_t size);

AUD_END_DECLS

#endif
