#include "db_sap_parsed.h"

#include <stdio.h>
#include <string.h>

#define SAP_HEADER_SIZE 8
#define SAP_PAYLOAD_TYPE "application/sdp"

static aud_error sap_sanity_error(void)
{
    printf("%s : sanity check error\n", "get_sdp_parsed_structure");
    return AUD_ERR_INVALIDDATA;
}

aud_error get_sdp_parsed_structure(const uint8_t *packet, size_t size, db_sap_parsed *out)
{
    if (!packet || !out)
        return AUD_ERR_INVALIDPARAMETER;
    memset(out, 0, sizeof *out);
    if (size < SAP_HEADER_SIZE + 1)
        return AUD_ERR_NODATA;

    const uint8_t flags = packet[0];
    if ((flags >> 5) != 1 || (flags & 0x03) != 0)
        return AUD_ERR_NOTSUPPORTED;

    const uint16_t hash = (uint16_t)((packet[2] << 8) | packet[3]);
    uint32_t source;
    memcpy(&source, packet + 4, sizeof source);
    if (hash == 0 || source == 0)
        return sap_sanity_error();

    /* Authentication data comes in 32-bit words; a length reaching past the
     * packet would have the payload type read out of bounds. */
    const size_t auth_len = (size_t)packet[1] * 4;
    size_t at = SAP_HEADER_SIZE + auth_len;
    const size_t type_len = sizeof SAP_PAYLOAD_TYPE; /* with its NUL */
    if (at > size || size - at < type_len || memcmp(packet + at, SAP_PAYLOAD_TYPE, type_len) != 0)
        return sap_sanity_error();
    at += type_len;
    /* Senders may pad the text with NULs; it ends at the first one. */
    const size_t text_len = strnlen((const char *)packet + at, size - at);
    if (text_len == 0)
        return sap_sanity_error();

    out->deletion = (flags & 0x04) ? 1u : 0u;
    out->msg_id_hash = hash;
    out->originating_source = source;
    if (db_sdp_parse((const char *)packet + at, text_len, &out->sdp) != AUD_SUCCESS)
        return AUD_ERR_NOTSUPPORTED;
    return AUD_SUCCESS;
}
