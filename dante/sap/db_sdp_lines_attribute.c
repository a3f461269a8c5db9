/*
 * Reads the a= lines of an SDP text into the description held by the parser state. The entry point
 * at the end picks a handler by the attribute's prefix and passes on the text after it. Handlers
 * that set a bit in media_flags keep the first value and answer a valid second one with
 * AUD_ERR_ALREADY. They write to the description only after their checks, so a refused line leaves
 * it as it was. AUD_ERR_INVALIDDATA fails the whole parse, while unsupported, repeated and
 * truncated results let it go on.
 */
#include "db_sdp_lines.h"

#include <stdio.h>
#include <string.h>

/* rest is set only on a match, so it may be read only after true. */
static aud_bool starts_with(const char *text, const char *prefix, const char **rest)
{
    const size_t n = strlen(prefix);
    if (strncmp(text, prefix, n) != 0)
        return false;
    *rest = text + n;
    return true;
}

static aud_error attr_keywords(db_sdp_state *state, const char *list)
{
    char copy[512];
    if (strlen(list) >= sizeof copy)
        return AUD_ERR_INVALIDDATA;
    strcpy(copy, list);
    char *save = NULL;
    /* Words are compared whole and in exact case. Nothing sets dante back to false, so one
       matching line is enough. */
    for (char *k = strtok_r(copy, " ", &save); k; k = strtok_r(NULL, " ", &save)) {
        if (strcmp(k, "Dante") == 0)
            state->out->dante = true;
    }
    return AUD_SUCCESS;
}

static aud_error attr_rtpmap(db_sdp_state *state, const char *value)
{
    unsigned pt, bits, rate, channels;
    /* "97 L24/48000/2" fills all four numbers; a text that fills fewer is accepted without storing
       anything. */
    if (sscanf(value, "%u L%u/%u/%u", &pt, &bits, &rate, &channels) < 4)
        return AUD_SUCCESS;
    db_sdp_description *d = state->out;
    /* payload_type is still 0 before a media line is taken, so without media_seen a session-level
       map for type 0 would match. */
    if (!state->media_seen || pt != d->payload_type)
        return AUD_ERR_NOTSUPPORTED;
    if (bits != 16 && bits != 24 && bits != 32)
        return AUD_ERR_NOTSUPPORTED;
    if (d->media_flags & DB_SDP_MEDIA_FLAG_RTPMAP)
        return AUD_ERR_ALREADY;
    d->bits_per_sample = bits;
    d->sample_rate = rate;
    d->channels = channels;
    d->media_flags |= DB_SDP_MEDIA_FLAG_RTPMAP;
    return AUD_SUCCESS;
}

/* Milliseconds with an optional fraction, kept in microseconds: the
 * fraction is scaled by its own number of digits, so "0.25" is 250 and
 * "1.5" is 1500; digits past the third are below a microsecond and dropped. */
static aud_error attr_ptime(db_sdp_state *state, const char *value)
{
    db_sdp_description *d = state->out;
    if (d->media_flags & DB_SDP_MEDIA_FLAG_PTIME)
        return AUD_ERR_ALREADY;
    uint64_t whole = 0;
    const char *p = value;
    if (*p < '0' || *p > '9')
        return AUD_ERR_INVALIDDATA;
    for (; *p >= '0' && *p <= '9'; ++p) {
        whole = whole * 10 + (uint64_t)(*p - '0');
        /* Checked at each digit, so a long run of digits is stopped before it can wrap the 64-bit
           sum. */
        if (whole > UINT32_MAX / 1000)
            return AUD_ERR_INVALIDDATA;
    }
    uint32_t fraction = 0;
    if (*p == '.') {
        ++p;
        unsigned scale = 100;
        if (*p < '0' || *p > '9')
            return AUD_ERR_INVALIDDATA;
        for (; *p >= '0' && *p <= '9'; ++p) {
            /* "0.125" adds 100, 20 and 5. After the third digit scale is 0, so further digits are
               still checked but add nothing. */
            fraction += (uint32_t)(*p - '0') * scale;
            scale /= 10;
        }
    }
    if (*p != '\0')
        return AUD_ERR_INVALIDDATA;
    d->ptime = (uint32_t)whole * 1000u + fraction;
    d->media_flags |= DB_SDP_MEDIA_FLAG_PTIME;
    return AUD_SUCCESS;
}

static int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static aud_error attr_refclk_ptp(db_sdp_state *state, const char *value)
{
    db_sdp_description *d = state->out;
    static const char clock_type[] = "IEEE1588-2008";
    const char *p;
    if (!starts_with(value, clock_type, &p))
        return AUD_ERR_NOTSUPPORTED;
    if (*p != ':')
        return (*p == '\0') ? AUD_ERR_INVALIDDATA : AUD_ERR_NOTSUPPORTED;
    ++p;

    uint8_t id[8];
    for (int i = 0; i < 8; ++i) {
        const int hi = hex_value(p[0]);
        /* When the first character is no hex digit the second is not read, as the first may be the
           closing NUL. */
        const int lo = hi < 0 ? -1 : hex_value(p[1]);
        if (lo < 0)
            return AUD_ERR_INVALIDDATA;
        id[i] = (uint8_t)(hi << 4 | lo);
        p += 2;
        if (i < 7) {
            if (*p != '-')
                return AUD_ERR_INVALIDDATA;
            ++p;
        }
    }
    if (*p != '\0' && *p != ':')
        return AUD_ERR_INVALIDDATA;
    /* A clock identity made from a MAC address has FF FE in its middle, and only that form can be
       turned back: AA-BB-CC-FF-FE-DD-EE-FF is stored as AA BB CC DD EE FF. */
    if (id[3] != 0xFF || id[4] != 0xFE)
        return AUD_ERR_NOTSUPPORTED;
    if (d->media_flags & DB_SDP_MEDIA_FLAG_REFCLK)
        return AUD_ERR_ALREADY;

    char domain[DB_SDP_PTP_DOMAIN_SIZE] = "";
    aud_error result = AUD_SUCCESS;
    if (*p == ':') {
        const size_t len = strlen(p + 1);
        const size_t keep = len < sizeof domain ? len : sizeof domain - 1;
        memcpy(domain, p + 1, keep);
        domain[keep] = '\0';
        /* The clock is still stored, with the first 15 characters of the domain; the result only
           reports the cut. */
        if (len >= sizeof domain)
            result = AUD_ERR_TRUNCATED;
    }
    memcpy(d->gmid, id, 3);
    memcpy(d->gmid + 3, id + 5, 3);
    memcpy(d->ptp_domain, domain, sizeof domain);
    d->media_flags |= DB_SDP_MEDIA_FLAG_REFCLK;
    return result;
}

static aud_error attr_mediaclk(db_sdp_state *state, const char *value)
{
    db_sdp_description *d = state->out;
    const char *p;
    uint64_t offset;
    if (!starts_with(value, "direct=", &p))
        return AUD_ERR_NOTSUPPORTED;
    /* Further parameters (rate=...) may follow the offset. */
    char digits[11];
    /* Ten digits are enough for 4294967295. An eleventh stays at p[n] and fails the test for NUL
       or blank below, and a text without digits fails in db_sdp_parse_number. */
    size_t n = 0;
    while (p[n] >= '0' && p[n] <= '9' && n < sizeof digits - 1) {
        digits[n] = p[n];
        ++n;
    }
    digits[n] = '\0';
    if (!db_sdp_parse_number(digits, UINT32_MAX, &offset) || (p[n] != '\0' && p[n] != ' '))
        return AUD_ERR_INVALIDDATA;
    if (d->media_flags & DB_SDP_MEDIA_FLAG_MEDIACLK)
        return AUD_ERR_ALREADY;
    d->media_clock_offset = (uint32_t)offset;
    d->media_flags |= DB_SDP_MEDIA_FLAG_MEDIACLK;
    return AUD_SUCCESS;
}

aud_error db_sdp_line_attribute(db_sdp_state *state, const char *value)
{
    const char *rest;
    if (starts_with(value, "keywds:", &rest))
        return attr_keywords(state, rest);
    if (starts_with(value, "rtpmap:", &rest))
        return attr_rtpmap(state, rest);
    if (starts_with(value, "ptime:", &rest))
        return attr_ptime(state, rest);
    if (starts_with(value, "ts-refclk:ptp=", &rest))
        return attr_refclk_ptp(state, rest);
    if (starts_with(value, "mediaclk:", &rest))
        return attr_mediaclk(state, rest);
    /* Direction has no once-only flag: a later line replaces an earlier one, so a media-level
       value overrides the session's. */
    if (strcmp(value, "recvonly") == 0)
        state->out->direction = DB_SDP_DIRECTION_RECVONLY;
    else if (strcmp(value, "sendrecv") == 0)
        state->out->direction = DB_SDP_DIRECTION_SENDRECV;
    else if (strcmp(value, "sendonly") == 0)
        state->out->direction = DB_SDP_DIRECTION_SENDONLY;
    else
        return AUD_ERR_NOTSUPPORTED;
    return AUD_SUCCESS;
}
