/*
 * Handles the SDP lines other than attributes, along with the number and text helpers they share.
 * Lines made of fields are split in a local copy, checked, and written to the description only
 * when the whole line is good, so a failed one leaves nothing half filled. The seen marks in the
 * state let connection, time and audio media count once: the first is kept and later ones get
 * AUD_ERR_ALREADY. Free text is cut to its field's size instead and reported as truncated.
 */
#include "db_sdp_lines.h"

#include "aud_ipv4.h"

#include <string.h>

#define SDP_MAX_FIELDS 8

/* Cuts a copy of value at blanks; empty fields (double blanks) are dropped. */
static unsigned split_fields(char *copy, char **fields, unsigned max)
{
    /* The fields point into copy, which strtok_r cuts in place, so they live only as long as it
       does. */
    unsigned n = 0;
    char *save = NULL;
    for (char *f = strtok_r(copy, " ", &save); f; f = strtok_r(NULL, " ", &save)) {
        /* Returning max + 1 tells too many fields from exactly max; the first max pointers are
           filled by then. */
        if (n == max)
            return max + 1;
        fields[n++] = f;
    }
    return n;
}

aud_bool db_sdp_parse_number(const char *text, uint64_t max, uint64_t *out)
{
    if (!text || !*text)
        return false;
    uint64_t v = 0;
    for (const char *p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        const uint64_t d = (uint64_t)(*p - '0');
        /* Tested before multiplying, so v never passes max or wraps. With max 255 and v 25, a 5
           passes (250 / 10 is 25) and a 6 fails (249 / 10 is 24). max must be at least 9, or max -
           d could wrap. */
        if (v > (max - d) / 10)
            return false;
        v = v * 10 + d;
    }
    *out = v;
    return true;
}

static aud_error copy_text(char *dst, size_t size, const char *value)
{
    /* An empty value is malformed and fails the parse, unlike one that is too long. */
    if (!*value)
        return AUD_ERR_INVALIDDATA;
    const size_t len = strlen(value);
    const size_t keep = len < size ? len : size - 1;
    /* A session name of 70 characters keeps its first 63 and is reported as truncated. */
    memcpy(dst, value, keep);
    dst[keep] = '\0';
    return len < size ? AUD_SUCCESS : AUD_ERR_TRUNCATED;
}

static aud_error check_ip4(const char *nettype, const char *addrtype)
{
    if (strcmp(nettype, "IN") != 0)
        return AUD_ERR_INVALIDDATA;
    if (strcmp(addrtype, "IP6") == 0)
        return AUD_ERR_NOTSUPPORTED;
    if (strcmp(addrtype, "IP4") != 0)
        return AUD_ERR_INVALIDDATA;
    return AUD_SUCCESS;
}

aud_error db_sdp_line_origin(db_sdp_state *state, const char *value)
{
    char copy[512];
    char *f[SDP_MAX_FIELDS];
    if (strlen(value) >= sizeof copy)
        return AUD_ERR_INVALIDDATA;
    strcpy(copy, value);
    if (split_fields(copy, f, SDP_MAX_FIELDS) != 6)
        return AUD_ERR_INVALIDDATA;
    /* Checked before the address is read, so an IPv6 origin is reported as unsupported and not as
       malformed. */
    aud_error e = check_ip4(f[3], f[4]);
    if (e != AUD_SUCCESS)
        return e;
    /* Built apart and stored whole at the end, together with the flag that db_sdp_parse demands
       before it accepts a description. A username that had to be cut does not fail the line. */
    db_sdp_origin o;
    memset(&o, 0, sizeof o);
    if (aud_ipv4_from_string(f[5], &o.unicast_address) != AUD_SUCCESS
        || !db_sdp_parse_number(f[1], UINT64_MAX, &o.session_id)
        || !db_sdp_parse_number(f[2], UINT64_MAX, &o.session_version))
        return AUD_ERR_INVALIDDATA;
    o.address_type = DB_SDP_ADDRTYPE_IP4;
    (void)copy_text(o.username, sizeof o.username, f[0]);
    state->out->origin = o;
    state->out->flags |= DB_SDP_FLAG_ORIGIN;
    return AUD_SUCCESS;
}

aud_error db_sdp_line_session_name(db_sdp_state *state, const char *value)
{
    return copy_text(state->out->session_name, sizeof state->out->session_name, value);
}

aud_error db_sdp_line_session_info(db_sdp_state *state, const char *value)
{
    return copy_text(state->out->session_info, sizeof state->out->session_info, value);
}

aud_error db_sdp_line_media_title(db_sdp_state *state, const char *value)
{
    return copy_text(state->out->media_title, sizeof state->out->media_title, value);
}

aud_error db_sdp_line_connection(db_sdp_state *state, const char *value)
{
    if (state->connection_seen)
        return AUD_ERR_ALREADY;
    char copy[512];
    char *f[SDP_MAX_FIELDS];
    if (strlen(value) >= sizeof copy)
        return AUD_ERR_INVALIDDATA;
    strcpy(copy, value);
    if (split_fields(copy, f, SDP_MAX_FIELDS) != 3)
        return AUD_ERR_INVALIDDATA;
    aud_error e = check_ip4(f[0], f[1]);
    if (e != AUD_SUCCESS)
        return e;

    /* "addr/15/3" gives TTL 15 and count 3; a bare address gives TTL 0 and count 1. A fourth part
       fails the line. */
    db_sdp_connection c = { 0, 0, 1 };
    char *save = NULL;
    const char *addr = strtok_r(f[2], "/", &save);
    const char *ttl = strtok_r(NULL, "/", &save);
    const char *count = strtok_r(NULL, "/", &save);
    uint64_t n;
    if (!addr || aud_ipv4_from_string(addr, &c.address) != AUD_SUCCESS || strtok_r(NULL, "/", &save))
        return AUD_ERR_INVALIDDATA;
    if (ttl) {
        if (!db_sdp_parse_number(ttl, 255, &n))
            return AUD_ERR_INVALIDDATA;
        c.ttl = (uint32_t)n;
    }
    if (count) {
        if (!db_sdp_parse_number(count, 255, &n))
            return AUD_ERR_INVALIDDATA;
        c.count = (uint32_t)n;
    }
    state->out->connection = c;
    state->connection_seen = true;
    return AUD_SUCCESS;
}

aud_error db_sdp_line_time(db_sdp_state *state, const char *value)
{
    if (state->time_seen)
        return AUD_ERR_ALREADY;
    char copy[512];
    char *f[SDP_MAX_FIELDS];
    uint64_t n;
    if (strlen(value) >= sizeof copy)
        return AUD_ERR_INVALIDDATA;
    strcpy(copy, value);
    /* Both times are only checked to be numbers and then dropped, so n can serve for both. */
    if (split_fields(copy, f, SDP_MAX_FIELDS) != 2 || !db_sdp_parse_number(f[0], UINT32_MAX, &n)
        || !db_sdp_parse_number(f[1], UINT32_MAX, &n))
        return AUD_ERR_INVALIDDATA;
    state->time_seen = true;
    return AUD_SUCCESS;
}

aud_error db_sdp_line_media(db_sdp_state *state, const char *value)
{
    char copy[512];
    char *f[SDP_MAX_FIELDS];
    if (strlen(value) >= sizeof copy)
        return AUD_ERR_INVALIDDATA;
    strcpy(copy, value);
    const unsigned n = split_fields(copy, f, SDP_MAX_FIELDS);
    /* More than eight fields are fine here: n is then 9, the first eight are filled, and only the
       first payload type, f[3], is used. */
    if (n < 4)
        return AUD_ERR_INVALIDDATA;
    if (strcmp(f[0], "audio") != 0 || strcmp(f[2], "RTP/AVP") != 0)
        return AUD_ERR_NOTSUPPORTED;
    /* A further audio section is refused before its port is read, so the one already taken stays
       untouched. */
    if (state->media_seen)
        return AUD_ERR_ALREADY;

    char *save = NULL;
    const char *port = strtok_r(f[1], "/", &save);
    const char *count = strtok_r(NULL, "/", &save);
    /* "5004/2" gives port 5004 and count 2; c stays 1 when no count is written. */
    uint64_t p, c = 1, pt;
    if (!port || !db_sdp_parse_number(port, 65535, &p) || (count && !db_sdp_parse_number(count, 65535, &c))
        || strtok_r(NULL, "/", &save) || !db_sdp_parse_number(f[3], 255, &pt))
        return AUD_ERR_INVALIDDATA;
    state->out->media_port = (uint32_t)p;
    state->out->media_port_count = (uint32_t)c;
    state->out->payload_type = (uint32_t)pt;
    state->media_seen = true;
    return AUD_SUCCESS;
}
