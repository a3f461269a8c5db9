/*
 * Converts between dotted text and a 32-bit address whose bytes lie in memory in the order they
 * are written.
 */
#include "aud_ipv4.h"

#include <stdio.h>

#include "HostLookup.h"

aud_error aud_ipv4_from_string(const char *text, uint32_t *address)
{
    if (!text || !address)
        return AUD_ERR_INVALIDPARAMETER;
    uint32_t parsed = 0;
    /* Parsing goes into a local so that bad text leaves *address unchanged. */
    if (!tess_ipv4_parse(text, &parsed))
        return AUD_ERR_INVALIDPARAMETER;
    *address = parsed;
    return AUD_SUCCESS;
}

char *aud_ipv4_to_string(uint32_t address, char *buf, size_t size)
{
    if (!buf)
        return NULL;
    const uint8_t *b = (const uint8_t *)&address;
    const int n = snprintf(buf, size, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    if (n < 0 || (size_t)n >= size)
        return NULL;
    return buf;
}
