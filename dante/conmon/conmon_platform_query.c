/*
 * Builds big-endian query bodies in a buffer the caller owns and tells a finished query's size
 * from its type. The init functions hand a size and a type to one helper, which zeroes the body
 * and writes the version at 0, the type at 2 and the parameter at 4. The ifstats options can be
 * set only after that query's init, because the setter looks for its type in the body.
 */
#include "conmon_platform.h"

#include <string.h>

#include "conmon_wire.h"

/* The size must cover at least the 8 bytes of the head, as only capacity against size is tested. */
static aud_error conmon_platform_put_query(uint8_t *body, size_t capacity, size_t size, uint16_t type,
                                           uint32_t parameter)
{
    /* Tested before the first write, so a refused buffer keeps its contents. */
    if (!body || capacity < size)
        return AUD_ERR_INVALIDPARAMETER;
    /* Bytes from 8 on are not written below, so they go out as 0 unless a later call fills them. */
    memset(body, 0, size);
    conmon_wire_put_be16(body + 0, CONMON_PLATFORM_QUERY_VERSION);
    conmon_wire_put_be16(body + 2, type);
    conmon_wire_put_be32(body + 4, parameter);
    return AUD_SUCCESS;
}

aud_error conmon_platform_init_interface_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_INTERFACE_QUERY_SIZE,
                                     CONMON_PLATFORM_INTERFACE_QUERY, 0);
}

aud_error conmon_platform_init_clocking_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_CLOCKING_QUERY_SIZE,
                                     CONMON_PLATFORM_CLOCKING_QUERY, 0);
}

aud_error conmon_platform_init_ifstats_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_IFSTATS_QUERY_SIZE,
                                     CONMON_PLATFORM_IFSTATS_QUERY, 0);
}

aud_error conmon_platform_init_srate_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_SRATE_QUERY_SIZE, CONMON_PLATFORM_SRATE_QUERY,
                                     0);
}

aud_error conmon_platform_init_encoding_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_ENC_QUERY_SIZE, CONMON_PLATFORM_ENC_QUERY, 0);
}

aud_error conmon_platform_init_srate_pullup_query(uint8_t *body, size_t capacity)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_SRATE_PULLUP_QUERY_SIZE,
                                     CONMON_PLATFORM_SRATE_PULLUP_QUERY, 0);
}

/* The type is not checked. A type that conmon_platform_query_size does not list is still built,
   but its size reads back as 0. */
aud_error conmon_platform_init_query(uint8_t *body, size_t capacity, uint16_t type, uint32_t parameter)
{
    return conmon_platform_put_query(body, capacity, CONMON_PLATFORM_GENERIC_QUERY_SIZE, type, parameter);
}

aud_error conmon_platform_ifstats_query_set_options(uint8_t *body, size_t capacity, aud_bool options)
{
    /* The capacity test stands first so that the type is read only from a large enough body. */
    if (!body || capacity < CONMON_PLATFORM_IFSTATS_QUERY_SIZE
        || conmon_wire_be16(body + 2) != CONMON_PLATFORM_IFSTATS_QUERY)
        return AUD_ERR_INVALIDPARAMETER;
    static const uint8_t on[4] = {0x01, 0x00, 0x00, 0x00};
    static const uint8_t off[4] = {0};
    /* Copied as bytes, so the 1 lands in the first byte of each field on any host. Off is written
       too, which lets a second call undo the first. */
    memcpy(body + 12, options ? on : off, 4);
    memcpy(body + 16, options ? on : off, 4);
    return AUD_SUCCESS;
}

/* Takes no length: the caller must have at least 4 readable bytes, and 12 for an interface query. */
size_t conmon_platform_query_size(const uint8_t *body)
{
    switch (conmon_wire_be16(body + 2)) {
    /* Bytes 8, 9 and 11 holding 4, 2 and 16 give 2 * 4 + 16 = 24. A 0 in byte 11 selects the
       constant. */
    case CONMON_PLATFORM_INTERFACE_QUERY:
        /* A query that names its own size in bytes 8, 9 and 11. */
        return body[11] ? (size_t)body[9] * body[8] + body[11] : CONMON_PLATFORM_INTERFACE_QUERY_SIZE;
    case CONMON_PLATFORM_CLOCKING_QUERY:
        return CONMON_PLATFORM_CLOCKING_QUERY_SIZE;
    case CONMON_PLATFORM_IFSTATS_QUERY:
        return CONMON_PLATFORM_IFSTATS_QUERY_SIZE;
    case CONMON_PLATFORM_SRATE_QUERY:
        return CONMON_PLATFORM_SRATE_QUERY_SIZE;
    case CONMON_PLATFORM_ENC_QUERY:
        return CONMON_PLATFORM_ENC_QUERY_SIZE;
    case CONMON_PLATFORM_SRATE_PULLUP_QUERY:
        return CONMON_PLATFORM_SRATE_PULLUP_QUERY_SIZE;
    case CONMON_PLATFORM_VERSIONS_QUERY:
    case CONMON_PLATFORM_MANF_VERSIONS_QUERY:
        return CONMON_PLATFORM_GENERIC_QUERY_SIZE;
    default:
        return 0;
    }
}
