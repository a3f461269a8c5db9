/*
 * Reads fields out of received big-endian status bodies. Getters that take a body and a size go
 * through two bounded readers, so a NULL or short body gives a default instead of a read past the
 * end. The version word at 0 decides which layout or optional field applies. Entry lookups return
 * pointers into the body, valid only as long as it is, and the entry getters read through them
 * unchecked, so test for NULL first.
 */
#include "conmon_platform.h"

#include <string.h>

#include "conmon_wire.h"

/* Bounded field reads: a field not wholly inside the body reads 0. */
static uint16_t conmon_body_u16(const uint8_t *body, size_t size, size_t at)
{
    /* A field at 8 needs a size of 10; with 9 it reads 0. The caller cannot tell that from a
       stored 0. */
    return body && at + 2 <= size ? conmon_wire_be16(body + at) : 0;
}

static uint32_t conmon_body_u32(const uint8_t *body, size_t size, size_t at)
{
    return body && at + 4 <= size ? conmon_wire_be32(body + at) : 0;
}

/* A body too short for a version gives 0, which the version tests below take as the oldest layout. */
uint16_t conmon_platform_message_get_version(const uint8_t *body, size_t size)
{
    return conmon_body_u16(body, size, 0);
}

uint16_t conmon_platform_message_get_type(const uint8_t *body, size_t size)
{
    return conmon_body_u16(body, size, 2);
}

uint16_t conmon_platform_status_get_u16_8(const uint8_t *body, size_t size)
{
    return conmon_body_u16(body, size, 8);
}

uint32_t conmon_platform_status_get_u32_12(const uint8_t *body, size_t size)
{
    return conmon_body_u32(body, size, 12);
}

uint32_t conmon_platform_status_get_u32_16(const uint8_t *body, size_t size)
{
    return conmon_body_u32(body, size, 16);
}

/* ---- INTERFACE_STATUS ---- */

const uint8_t *conmon_platform_interface_status_get_interface(const uint8_t *body, size_t size, uint16_t n)
{
    /* Entries are packed from byte 12. The cast makes the product a size_t before n is multiplied
       in. */
    size_t at = 12 + (size_t)CONMON_PLATFORM_INTERFACE_ENTRY_SIZE * n;
    /* A NULL body has a count of 0, so every n is refused here before any pointer is formed. */
    if (n >= conmon_body_u16(body, size, 8) || at + CONMON_PLATFORM_INTERFACE_ENTRY_SIZE > size)
        return NULL;
    return body + at;
}

/* Points into the entry, so nothing is copied or terminated. */
const uint8_t *conmon_platform_interface_get_mac(const uint8_t *entry)
{
    return entry + 6;
}

uint16_t conmon_platform_interface_get_flags(const uint8_t *entry)
{
    return conmon_wire_be16(entry + 4);
}

uint32_t conmon_platform_get_u32_0(const uint8_t *entry)
{
    return conmon_wire_be32(entry);
}

uint16_t conmon_platform_interface_status_get_flags(const uint8_t *body, size_t size)
{
    if (conmon_platform_message_get_version(body, size) < 0x0602)
        return 0;
    size_t count = conmon_body_u16(body, size, 8);
    /* The word sits behind the last entry: 12 bytes of head, the entries, then 4 more bytes. A
       count too large for the body puts it out of bounds and it reads 0. */
    return conmon_body_u16(body, size, 16 + CONMON_PLATFORM_INTERFACE_ENTRY_SIZE * count);
}

/* ---- CLOCKING_STATUS ---- */

uint16_t conmon_platform_clocking_status_get_mute(const uint8_t *body, size_t size)
{
    uint16_t version = conmon_platform_message_get_version(body, size);
    if (version < 0x0704)
        return 0;
    /* Byte 46 holds the offset of a further block, counted from the body's start, with 0 for none.
       An offset of 64 puts the word at 92, so the body must have 94 bytes. */
    uint16_t offset = conmon_body_u16(body, size, 46);
    return offset ? conmon_body_u16(body, size, (size_t)offset + 28) : 0;
}

uint16_t conmon_platform_clocking_status_get_u16_10(const uint8_t *body, size_t size)
{
    return conmon_body_u16(body, size, 10);
}

/* ---- SRATE_STATUS, ENC_STATUS ---- */

static uint16_t conmon_platform_count_at_20(const uint8_t *body, size_t size)
{
    /* Before 0x0501 the count is not read and is taken as one. A body too short to hold a version
       also lands here. */
    if (conmon_platform_message_get_version(body, size) < 0x0501)
        return 1;
    return conmon_body_u16(body, size, 20);
}

uint16_t conmon_platform_srate_status_get_num_rates(const uint8_t *body, size_t size)
{
    return conmon_platform_count_at_20(body, size);
}

uint16_t conmon_platform_encoding_status_get_num_encodings(const uint8_t *body, size_t size)
{
    return conmon_platform_count_at_20(body, size);
}

/* ---- IFSTATS_STATUS ---- */

uint16_t conmon_platform_ifstats_status_get_num_interfaces(const uint8_t *body, size_t size)
{
    return conmon_body_u16(body, size, 8);
}

/* Selects between two layouts: up to 0x0200 one entry per interface, packed from byte 12; later
   versions reach entries through two levels of offsets. */
static aud_bool conmon_ifstats_single_entry(const uint8_t *body, size_t size)
{
    return conmon_platform_message_get_version(body, size) <= 0x0200;
}

/* The offset of interface i's block {entry count, entry offsets}, or 0
 * when i is out of range or its block lies outside the body. */
static size_t conmon_ifstats_block(const uint8_t *body, size_t size, uint16_t i)
{
    if (i >= conmon_platform_ifstats_status_get_num_interfaces(body, size))
        return 0;
    /* The offsets are 2 bytes each from byte 10, so interface 2 has its offset at 14. */
    size_t block = conmon_body_u16(body, size, 10 + 2 * (size_t)i);
    return block && block + 2 <= size ? block : 0;
}

uint16_t conmon_platform_ifstats_status_get_num_entries(const uint8_t *body, size_t size, uint16_t i)
{
    /* Asking for entry 0 reuses its range and size checks, so a truncated entry counts as 0. */
    if (conmon_ifstats_single_entry(body, size))
        return conmon_platform_ifstats_status_get_entry(body, size, i, 0) ? 1 : 0;
    size_t block = conmon_ifstats_block(body, size, i);
    /* This is the count as sent. An entry below it can still come back NULL when its offset is 0
       or leads outside the body. */
    return block ? conmon_body_u16(body, size, block) : 0;
}

const uint8_t *conmon_platform_ifstats_status_get_entry(const uint8_t *body, size_t size, uint16_t i, uint16_t j)
{
    size_t at;
    if (conmon_ifstats_single_entry(body, size)) {
        if (i >= conmon_platform_ifstats_status_get_num_interfaces(body, size) || j != 0)
            return NULL;
        at = 12 + (size_t)CONMON_PLATFORM_IFSTATS_ENTRY_SIZE * i;
    } else {
        size_t block = conmon_ifstats_block(body, size, i);
        /* The last test keeps offset j itself inside the body: for a block at 20 and j = 1 it
           occupies bytes 24 and 25, so the size must be at least 26. */
        if (!block || j >= conmon_body_u16(body, size, block) || block + 4 + 2 * (size_t)j > size)
            return NULL;
        at = conmon_body_u16(body, size, block + 2 + 2 * (size_t)j);
        /* Without this a zero offset would pass the final check and return the body's head as an
           entry. */
        if (!at)
            return NULL;
    }
    /* Shared by both layouts: the whole entry must fit, since its getters know no size. */
    return at + CONMON_PLATFORM_IFSTATS_ENTRY_SIZE <= size ? body + at : NULL;
}

uint32_t conmon_platform_ifstats_get_u32_4(const uint8_t *entry)
{
    return conmon_wire_be32(entry + 4);
}

uint32_t conmon_platform_ifstats_get_u32_8(const uint8_t *entry)
{
    return conmon_wire_be32(entry + 8);
}

uint32_t conmon_platform_ifstats_get_u32_12(const uint8_t *entry)
{
    return conmon_wire_be32(entry + 12);
}

uint32_t conmon_platform_ifstats_get_u32_20(const uint8_t *entry)
{
    return conmon_wire_be32(entry + 20);
}

/* ---- VERSIONS_STATUS, MANF_VERSIONS_STATUS ---- */

uint32_t conmon_platform_versions_status_get_capabilities(const uint8_t *body, size_t size)
{
    if (conmon_platform_message_get_version(body, size) < 0x0200)
        return 0;
    return conmon_body_u32(body, size, 28);
}

static const char *conmon_manf_string(const uint8_t *body, size_t size, size_t at, char *out, size_t out_size)
{
    if (!out || !out_size)
        return NULL;
    /* Set before the other checks, so the caller's buffer holds an empty string even when NULL is
       returned. */
    out[0] = '\0';
    /* The order matters: a NULL body reads as version 0 and stops at the first test, and the
       position is checked before body[at] is read. */
    if (conmon_platform_message_get_version(body, size) < 0x0701 || at >= size || body[at] == 0)
        return NULL;
    conmon_wire_copy_text(out, out_size, body, size, at, CONMON_PLATFORM_MANF_STRING_SIZE);
    return out;
}

const char *conmon_platform_manf_versions_status_get_first_string(const uint8_t *body, size_t size, char *out,
                                                                  size_t out_size)
{
    /* The two strings start 128 bytes apart, at 52 and 180. */
    return conmon_manf_string(body, size, 52, out, out_size);
}

const char *conmon_platform_manf_versions_status_get_second_string(const uint8_t *body, size_t size, char *out,
                                                                   size_t out_size)
{
    return conmon_manf_string(body, size, 180, out, out_size);
}
