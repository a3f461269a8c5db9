#pragma once

/* Conversion between UTF-8 and UTF-16 (host byte order). */

#include <stddef.h>
#include <stdint.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Each converts src up to its NUL or the first sequence it cannot convert,
 * stores what fits of that in size - 1 units and a NUL (when size > 0), and
 * returns the units (without NUL) the conversion up to that point needs. */
size_t tess_utf16_to_utf8(char *dst, size_t size, const uint16_t *src);
size_t tess_utf8_to_utf16(uint16_t *dst, size_t size, const char *src);

TESS_POSIX_END_DECLS
