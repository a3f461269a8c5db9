#ifndef CONMON_PLATFORM_H
#define CONMON_PLATFORM_H

/* Platform bodies: the bodies of conmon messages whose vendor id is
 * "Platform". A body starts with a big-endian version and message type; a
 * query (sent to a device) carries version 0x071F, a status (from a device)
 * carries the device's own version, which gates optional fields. Every field
 * is big-endian.
 *
 * The status readers take the body and its size (the conmon message's body
 * size) and never read outside it: a field, entry, offset or string that
 * does not lie inside the body reads as absent (0, NULL or no string). */

#include "aud_error.h"

AUD_BEGIN_DECLS

#define CONMON_PLATFORM_QUERY_VERSION 0x071Fu

/* Message types. */
enum
{
    CONMON_PLATFORM_INTERFACE_STATUS = 0x11,
    CONMON_PLATFORM_INTERFACE_QUERY = 0x13,
    CONMON_PLATFORM_CLOCKING_STATUS = 0x20,
    CONMON_PLATFORM_CLOCKING_QUERY = 0x21,
    CONMON_PLATFORM_IFSTATS_STATUS = 0x40,
    CONMON_PLATFORM_IFSTATS_QUERY = 0x41,
    CONMON_PLATFORM_VERSIONS_STATUS = 0x60,
    CONMON_PLATFORM_VERSIONS_QUERY = 0x61,
    CONMON_PLATFORM_SRATE_STATUS = 0x80,
    CONMON_PLATFORM_SRATE_QUERY = 0x81,
    CONMON_PLATFORM_ENC_STATUS = 0x82,
    CONMON_PLATFORM_ENC_QUERY = 0x83,
    CONMON_PLATFORM_SRATE_PULLUP_STATUS = 0x84,
    CONMON_PLATFORM_SRATE_PULLUP_QUERY = 0x85,
    CONMON_PLATFORM_MANF_VERSIONS_STATUS = 0xC0,
    CONMON_PLATFORM_MANF_VERSIONS_QUERY = 0xC1,
    CONMON_PLATFORM_TX_FLOW_CHANGE = 0x104,
    CONMON_PLATFORM_RX_FLOW_CHANGE = 0x105,
    CONMON_PLATFORM_PROPERTY_CHANGE = 0x106
};

/* Body sizes of the queries. */
#define CONMON_PLATFORM_INTERFACE_QUERY_SIZE 16u
#define CONMON_PLATFORM_CLOCKING_QUERY_SIZE 40u
#define CONMON_PLATFORM_IFSTATS_QUERY_SIZE 20u
#define CONMON_PLATFORM_SRATE_QUERY_SIZE 16u
#define CONMON_PLATFORM_ENC_QUERY_SIZE 16u
#define CONMON_PLATFORM_SRATE_PULLUP_QUERY_SIZE 32u
#define CONMON_PLATFORM_GENERIC_QUERY_SIZE 8u
/* The largest query body; a buffer of this size takes any of them. */
#define CONMON_PLATFORM_MAX_QUERY_SIZE 40u

/* The parameter of the generic versions and manufacturer-versions queries. */
#define CONMON_PLATFORM_GENERIC_QUERY_PARAMETER 1000000u

/* ---- query builders ----------------------------------------------------
 * Each writes version 0x071F, its type, the parameter word at 4 (0) and
 * zeros to its size into body (capacity bytes); 3 when it does not fit. */
aud_error conmon_platform_init_interface_query(uint8_t *body, size_t capacity);
aud_error conmon_platform_init_clocking_query(uint8_t *body, size_t capacity);
aud_error conmon_platform_init_ifstats_query(uint8_t *body, size_t capacity);
aud_error conmon_platform_init_srate_query(uint8_t *body, size_t capacity);
aud_error conmon_platform_init_encoding_query(uint8_t *body, size_t capacity);
aud_error conmon_platform_init_srate_pullup_query(uint8_t *body, size_t capacity);
/* An 8-byte query of any type with the given parameter word. */
aud_error conmon_platform_init_query(uint8_t *body, size_t capacity, uint16_t type, uint32_t parameter);

/* Sets the interface-statistics query's two option words (at 12 and 16) to
 * the bytes 01 00 00 00 when options is true, to zeros otherwise. 3 for a
 * body of another type or a capacity below its size. */
aud_error conmon_platform_ifstats_query_set_options(uint8_t *body, size_t capacity, aud_bool options);

/* The size of a query body built above, from its type (and for the
 * interface query its bytes 8, 9 and 11); 0 for a type that is no query. */
size_t conmon_platform_query_size(const uint8_t *body);

/* ---- status readers ---------------------------------------------------- */

uint16_t conmon_platform_message_get_version(const uint8_t *body, size_t size);
uint16_t conmon_platform_message_get_type(const uint8_t *body, size_t size);

/* Common fields: the u16 at 8, the u32 at 12 and at 16. */
uint16_t conmon_platform_status_get_u16_8(const uint8_t *body, size_t size);
uint32_t conmon_platform_status_get_u32_12(const uint8_t *body, size_t size);
uint32_t conmon_platform_status_get_u32_16(const uint8_t *body, size_t size);

/* INTERFACE_STATUS: the interface count is the u16 at 8. Entry n (28
 * bytes, at 12 + 28 n) when n is below the count and the entry lies inside
 * the body, else NULL. */
#define CONMON_PLATFORM_INTERFACE_ENTRY_SIZE 28u
const uint8_t *conmon_platform_interface_status_get_interface(const uint8_t *body, size_t size, uint16_t n);
/* Readers of an entry returned above: its MAC (6 bytes), its flags (bit 0
 * link up) and its first word. */
const uint8_t *conmon_platform_interface_get_mac(const uint8_t *entry);
uint16_t conmon_platform_interface_get_flags(const uint8_t *entry);
uint32_t conmon_platform_get_u32_0(const uint8_t *entry);
/* The status flags after the entries (from version 0x0602 on), else 0. */
uint16_t conmon_platform_interface_status_get_flags(const uint8_t *body, size_t size);

/* CLOCKING_STATUS: the mute word (from version 0x0704 on, where the offset
 * at 46 is not 0), else 0; the second clock word (the first is the u16 at 8). */
uint16_t conmon_platform_clocking_status_get_mute(const uint8_t *body, size_t size);
uint16_t conmon_platform_clocking_status_get_u16_10(const uint8_t *body, size_t size);

/* SRATE_STATUS and ENC_STATUS: the number of rates or encodings (the u16 at
 * 20 from version 0x0501 on, else 1). */
uint16_t conmon_platform_srate_status_get_num_rates(const uint8_t *body, size_t size);
uint16_t conmon_platform_encoding_status_get_num_encodings(const uint8_t *body, size_t size);

/* IFSTATS_STATUS: the number of interfaces, the number of statistics
 * entries of interface i, and entry j of interface i (24 bytes inside the
 * body, else NULL). Up to version 0x0200 each interface has one entry. */
#define CONMON_PLATFORM_IFSTATS_ENTRY_SIZE 24u
uint16_t conmon_platform_ifstats_status_get_num_interfaces(const uint8_t *body, size_t size);
uint16_t conmon_platform_ifstats_status_get_num_entries(const uint8_t *body, size_t size, uint16_t i);
const uint8_t *conmon_platform_ifstats_status_get_entry(const uint8_t *body, size_t size, uint16_t i, uint16_t j);
/* Words of an entry returned above (the word at 0 is conmon_platform_get_u32_0). */
uint32_t conmon_platform_ifstats_get_u32_4(const uint8_t *entry);
uint32_t conmon_platform_ifstats_get_u32_8(const uint8_t *entry);
uint32_t conmon_platform_ifstats_get_u32_12(const uint8_t *entry);
uint32_t conmon_platform_ifstats_get_u32_20(const uint8_t *entry);

/* VERSIONS_STATUS: the capability word at 28 (from version 0x0200 on), else 0. */
uint32_t conmon_platform_versions_status_get_capabilities(const uint8_t *body, size_t size);

/* MANF_VERSIONS_STATUS (from version 0x0701 on): the strings at 52 and at
 * 180, each within its 128-byte field and the body, copied into out (cut to
 * out_size and NUL-terminated). Returns out, or NULL (out holding "") when
 * the string is absent: an older version, a first byte of 0, or no byte of
 * it inside the body. */
#define CONMON_PLATFORM_MANF_STRING_SIZE 128u
const char *conmon_platform_manf_versions_status_get_first_string(const uint8_t *body, size_t size, char *out,
                                                                  size_t out_size);
const char *conmon_platform_manf_versions_status_get_second_string(const uint8_t *body, size_t size, char *out,
                                                                   size_t out_size);

AUD_END_DECLS

#endif
