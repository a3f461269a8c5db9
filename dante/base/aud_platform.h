#ifndef AUD_PLATFORM_H
#define AUD_PLATFORM_H

/* Basic types shared by every family of the Dante library. The library is
 * plain C: records allocated zero-filled and released by the library, lower
 * case names with a family prefix, an aud_error result from nearly every
 * call. Its headers compile as C11 and as C++17. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define AUD_BEGIN_DECLS extern "C" {
#define AUD_END_DECLS }
#else
#define AUD_BEGIN_DECLS
#define AUD_END_DECLS
#endif

#if defined(__GNUC__)
#define AUD_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define AUD_PRINTF(fmt, first)
#endif

AUD_BEGIN_DECLS

typedef bool aud_bool;

/* One 16-bit text unit (UTF-16), the form of interface friendly names. */
typedef uint16_t aud_wchar;

AUD_END_DECLS

#endif
