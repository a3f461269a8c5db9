#ifndef DB_SDP_LINES_H
#define DB_SDP_LINES_H

/* The line handlers of the SDP parser. Each takes the value after "x=" as a
 * NUL-terminated text and returns 0 to accept the line, 8 (value too long),
 * 9 (not supported) or 20 (a second line of a kind allowed once), which the
 * parser tolerates, or another code that fails the parse. */

#include "db_sap_parsed.h"

AUD_BEGIN_DECLS

typedef struct db_sdp_state
{
    db_sdp_description *out;
    aud_bool connection_seen;
    aud_bool time_seen;
    aud_bool media_seen;   /* an audio section has been taken */
} db_sdp_state;

typedef aud_error (*db_sdp_line_handler)(db_sdp_state *state, const char *value);

aud_error db_sdp_line_origin(db_sdp_state *state, const char *value);
aud_error db_sdp_line_session_name(db_sdp_state *state, const char *value);
aud_error db_sdp_line_session_info(db_sdp_state *state, const char *value);
aud_error db_sdp_line_connection(db_sdp_state *state, const char *value);
aud_error db_sdp_line_time(db_sdp_state *state, const char *value);
aud_error db_sdp_line_media(db_sdp_state *state, const char *value);
aud_error db_sdp_line_media_title(db_sdp_state *state, const char *value);
aud_error db_sdp_line_attribute(db_sdp_state *state, const char *value);

/* Decimal number of at most max, the whole text. */
aud_bool db_sdp_parse_number(const char *text, uint64_t max, uint64_t *out);

AUD_END_DECLS

#endif
