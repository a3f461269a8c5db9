/*
 * Walks an SDP text line by line and hands each value to the handler of its row in a table that
 * also fixes the order of lines. The same letter can mean different rows before and after a media
 * line, so find_row picks the row from the current position and the rows seen so far. A handler's
 * error either ends the parse or is tolerated, and a refused media line mutes the lines after it
 * until the next media line. After a failure the output may still hold what earlier lines stored.
 */
#include "db_sdp_lines.h"

#include <string.h>

#define ROW_REQUIRED 0x1u
#define ROW_REPEATS 0x2u
#define ROW_STARTS_GROUP 0x4u
#define ROW_IN_GROUP 0x8u

typedef struct sdp_row
{
    char letter;
    const char *name;
    uint32_t flags;
    db_sdp_line_handler handler; /* NULL: accepted and ignored */
} sdp_row;

/* The order in which a description's lines may come. The walk goes forward
 * only, except that a time or media group may start again. */
static const sdp_row sdp_rows[] = {
    { 'v', "version", ROW_REQUIRED, NULL },
    { 'o', "origin", ROW_REQUIRED, db_sdp_line_origin },
    { 's', "session name", ROW_REQUIRED, db_sdp_line_session_name },
    { 'i', "session info", 0, db_sdp_line_session_info },
    { 'u', "uri", 0, NULL },
    { 'e', "e-mail", 0, NULL },
    { 'p', "phone", 0, NULL },
    { 'c', "connection", ROW_REPEATS, db_sdp_line_connection },
    { 'b', "bandwidth", ROW_REPEATS, NULL },
    { 't', "time", ROW_REQUIRED | ROW_REPEATS | ROW_STARTS_GROUP, db_sdp_line_time },
    { 'r', "repeat", ROW_REPEATS | ROW_IN_GROUP, NULL },
    { 'z', "time zone", 0, NULL },
    { 'k', "encryption key", 0, NULL },
    { 'a', "attribute", ROW_REPEATS, db_sdp_line_attribute },
    { 'm', "media", ROW_REPEATS | ROW_STARTS_GROUP, db_sdp_line_media },
    { 'i', "title", ROW_IN_GROUP, db_sdp_line_media_title },
    { 'c', "connection", ROW_REPEATS | ROW_IN_GROUP, NULL },
    { 'b', "bandwidth", ROW_REPEATS | ROW_IN_GROUP, NULL },
    { 'k', "encryption key", ROW_IN_GROUP, NULL },
    { 'a', "attribute", ROW_REPEATS | ROW_IN_GROUP, db_sdp_line_attribute },
};
#define SDP_ROW_COUNT (sizeof sdp_rows / sizeof sdp_rows[0])
/* These are the positions of the 't' and 'm' rows, counted from 0; they must change with the table
   when a row is added or removed before them. */
#define SDP_ROW_TIME 9u
#define SDP_ROW_MEDIA 14u

/* The group a row belongs to: the starting row at or before it. */
static unsigned group_of(unsigned row)
{
    /* Row 10, the repeat line, belongs to the time group. Rows 11 to 13 count as group 0 again, so
       a new time line is refused after them. */
    return row >= SDP_ROW_MEDIA ? SDP_ROW_MEDIA : (row >= SDP_ROW_TIME && row <= SDP_ROW_TIME + 1) ? SDP_ROW_TIME : 0u;
}

/* The row of the next line with letter c, or SDP_ROW_COUNT when the line
 * may not come here. */
static unsigned find_row(unsigned current, const aud_bool *seen, char c)
{
    /* Only repeating rows may match themselves; a second origin finds no row and fails. */
    if (sdp_rows[current].letter == c && (sdp_rows[current].flags & ROW_REPEATS))
        return current;
    for (unsigned r = current + 1; r < SDP_ROW_COUNT; ++r) {
        if (sdp_rows[r].letter != c)
            continue;
        /* A required line may not be jumped over: going from the origin straight to 'c' fails on
           the unseen session name. */
        for (unsigned s = current + 1; s < r; ++s) {
            if ((sdp_rows[s].flags & ROW_REQUIRED) && !seen[s])
                return SDP_ROW_COUNT;
        }
        /* Keeps media rows out of the session part: after a time line, 'i' matches the title row
           15, but the current row 9 is below its group's start, 14. */
        if ((sdp_rows[r].flags & ROW_IN_GROUP) && current < group_of(r))
            return SDP_ROW_COUNT;
        return r;
    }
    /* A new time group after its repeats, a new media section after the
     * last one's lines. */
    const unsigned g = group_of(current);
    if (g != 0 && sdp_rows[g].letter == c)
        return g;
    return SDP_ROW_COUNT;
}

/* An origin refused as unsupported passes here too, but its flag is then missing and the
   description fails at the end. */
static aud_bool tolerated(aud_error e)
{
    return e == AUD_ERR_TRUNCATED || e == AUD_ERR_NOTSUPPORTED || e == AUD_ERR_ALREADY;
}

aud_error db_sdp_parse(const char *text, size_t len, db_sdp_description *out)
{
    if (!text || !out)
        return AUD_ERR_INVALIDPARAMETER;
    memset(out, 0, sizeof *out);
    /* These defaults stand when the line or its count is missing. */
    out->connection.count = 1;
    out->media_port_count = 1;

    db_sdp_state state;
    memset(&state, 0, sizeof state);
    state.out = out;
    aud_bool seen[SDP_ROW_COUNT] = { 0 };
    unsigned current = 0;
    aud_bool first = true;
    aud_bool skip_media = false;
    char value[512];

    size_t at = 0;
    while (at < len) {
        size_t end = at;
        while (end < len && text[end] != '\r' && text[end] != '\n')
            ++end;
        const size_t line_len = end - at;
        const char *line = text + at;
        at = end;
        /* CR LF, a lone LF and a lone CR each count as one line end. A blank line then has length
           0 and is refused below. */
        if (at < len && text[at] == '\r')
            ++at;
        if (at < len && text[at] == '\n')
            ++at;

        /* The length test must come first, as line[1] and line_len - 2 rely on it. A NUL inside
           the line is refused because handlers would take it for the end of the text. */
        if (line_len < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z' || line_len - 2 >= sizeof value
            || memchr(line, '\0', line_len))
            return AUD_ERR_INVALIDDATA;
        memcpy(value, line + 2, line_len - 2);
        value[line_len - 2] = '\0';

        if (first) {
            if (line[0] != 'v')
                return AUD_ERR_INVALIDDATA;
            uint64_t version;
            if (!db_sdp_parse_number(value, UINT32_MAX, &version))
                return AUD_ERR_INVALIDDATA;
            if (version != 0)
                return AUD_ERR_NOTSUPPORTED;
            seen[0] = true;
            first = false;
            continue;
        }

        const unsigned row = find_row(current, seen, line[0]);
        if (row == SDP_ROW_COUNT)
            return AUD_ERR_INVALIDDATA;
        current = row;
        seen[row] = true;
        /* Each media line clears the skip left by the section before it, and its own handler then
           decides afresh. */
        if (row == SDP_ROW_MEDIA)
            skip_media = false;
        else if (row > SDP_ROW_MEDIA && skip_media)
            continue;
        if (!sdp_rows[row].handler)
            continue;
        const aud_error e = sdp_rows[row].handler(&state, value);
        if (e == AUD_SUCCESS)
            continue;
        if (!tolerated(e))
            return e;
        /* Without this, the attributes of a video or second audio section would be stored as those
           of the section taken. */
        if (row == SDP_ROW_MEDIA)
            skip_media = true;
    }
    if (first)
        return AUD_ERR_INVALIDDATA;
    /* A deletion may carry no more than the origin, but a description
     * without one names no session. */
    if (!(out->flags & DB_SDP_FLAG_ORIGIN))
        return AUD_ERR_INVALIDDATA;
    return AUD_SUCCESS;
}
