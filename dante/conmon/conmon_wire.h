#ifndef CONMON_WIRE_H
#define CONMON_WIRE_H

/* Reading and writing the fixed-width fields of ConMon messages byte by
 * byte, so that neither the host's byte order nor the alignment of a field
 * inside a received datagram matters. Control messages are little-endian,
 * conmon messages big-endian. Private to the conmon family. */

#include <stdint.h>
#include <string.h>

static inline uint16_t conmon_wire_le16(const uint8_t *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

static inline uint32_t conmon_wire_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static inline void conmon_wire_put_le16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

static inline uint16_t conmon_wire_be16(const uint8_t *p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

static inline uint32_t conmon_wire_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

static inline void conmon_wire_put_be16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

static inline void conmon_wire_put_be32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

/* True when the field of `field` bytes at `at` holds a NUL inside the
 * message of `size` bytes (the field may run past the message's end). */
static inline int conmon_wire_field_terminated(const uint8_t *msg, size_t size, size_t at, size_t field)
{
    if (at >= size)
        return 0;
    size_t room = size - at < field ? size - at : field;
    return memchr(msg + at, 0, room) != NULL;
}

/* Copies the text of a fixed field into dst (dst_size bytes), cut at the
 * field's end, the message's end or dst's size, whichever comes first, and
 * always NUL-terminated. */
static inline void conmon_wire_copy_text(char *dst, size_t dst_size, const uint8_t *msg, size_t size, size_t at,
                                         size_t field)
{
    if (!dst_size)
        return;
    size_t n = 0;
    if (at < size) {
        size_t room = size - at < field ? size - at : field;
        while (n < room && n + 1 < dst_size && msg[at + n])
            n++;
        memcpy(dst, msg + at, n);
    }
    dst[n] = '\0';
}

#endif
