#ifndef DB_SAP_PARSED_H
#define DB_SAP_PARSED_H

/* One SAP announcement and the SDP description it carries, as far as an
 * AES67 receiver needs it. Addresses are u32 in network order. */

#include "aud_error.h"

AUD_BEGIN_DECLS

#define DB_SDP_FLAG_ORIGIN 0x1u

#define DB_SDP_MEDIA_FLAG_RTPMAP 0x1u
#define DB_SDP_MEDIA_FLAG_PTIME 0x2u
#define DB_SDP_MEDIA_FLAG_REFCLK 0x4u
#define DB_SDP_MEDIA_FLAG_MEDIACLK 0x8u

#define DB_SDP_ADDRTYPE_IP4 2u

#define DB_SDP_DIRECTION_NONE 0u
#define DB_SDP_DIRECTION_RECVONLY 1u
#define DB_SDP_DIRECTION_SENDRECV 2u
#define DB_SDP_DIRECTION_SENDONLY 3u

/* Field sizes with their NUL: 15, 63 and 127 characters kept. */
#define DB_SDP_USERNAME_SIZE 16
#define DB_SDP_SESSION_NAME_SIZE 64
#define DB_SDP_SESSION_INFO_SIZE 128
#define DB_SDP_PTP_DOMAIN_SIZE 16
#define DB_SDP_MEDIA_TITLE_SIZE 128

typedef struct db_sdp_origin
{
    uint64_t session_id;
    uint64_t session_version;
    uint32_t address_type; /* DB_SDP_ADDRTYPE_IP4 */
    uint32_t unicast_address;
    char username[DB_SDP_USERNAME_SIZE];
} db_sdp_origin;

typedef struct db_sdp_connection
{
    uint32_t address;
    uint32_t ttl;
    uint32_t count; /* 1 when absent */
} db_sdp_connection;

typedef struct db_sdp_description
{
    uint32_t flags;        /* DB_SDP_FLAG_* */
    uint32_t media_flags;  /* DB_SDP_MEDIA_FLAG_* */
    db_sdp_origin origin;
    char session_name[DB_SDP_SESSION_NAME_SIZE];
    char session_info[DB_SDP_SESSION_INFO_SIZE];
    db_sdp_connection connection;
    aud_bool dante;            /* a=keywds holds "Dante" */
    uint32_t sample_rate;
    uint32_t ptime;            /* microseconds: 1 ms is 1000, 0.25 ms is 250 */
    uint32_t bits_per_sample;  /* 16, 24 or 32 */
    uint32_t channels;
    uint32_t media_port;
    uint32_t media_port_count; /* 1 when absent */
    uint32_t direction;        /* DB_SDP_DIRECTION_* */
    uint32_t payload_type;
    uint8_t gmid[6];           /* the PTP grandmaster's MAC address */
    char ptp_domain[DB_SDP_PTP_DOMAIN_SIZE];
    uint32_t media_clock_offset;
    char media_title[DB_SDP_MEDIA_TITLE_SIZE];
} db_sdp_description;

typedef struct db_sap_parsed
{
    uint32_t deletion;   /* 1 for a deletion */
    uint16_t msg_id_hash;
    uint32_t originating_source; /* network order */
    db_sdp_description sdp;
} db_sap_parsed;

/* Checks the SAP header of a packet and parses its SDP payload into *out
 * (zero-filled first). 3 for NULL arguments; 36 for fewer than 9 bytes; 9
 * for another SAP version, an encrypted or a compressed packet; 4 for a zero
 * hash or origin, authentication data running past the packet, a payload
 * type other than "application/sdp" or an empty SDP text; 9 when the SDP
 * text does not parse. The SDP text need not be NUL-terminated. */
aud_error get_sdp_parsed_structure(const uint8_t *packet, size_t size, db_sap_parsed *out);

/* Parses an SDP text of len bytes into *out (zero-filled first): 0, or the
 * result of the line that failed it (4 malformed or out of order, 9 another
 * version). */
aud_error db_sdp_parse(const char *text, size_t len, db_sdp_description *out);

AUD_END_DECLS

#endif
