#ifndef DB_BROWSE_TXT_H
#define DB_BROWSE_TXT_H
/* Reading the values of Dante TXT records. Values are not NUL-terminated:
 * each reader takes the value's bytes and length. */

#include "db_browse_tree.h"

AUD_BEGIN_DECLS

#define DB_BROWSE_TXT_MAX_ENTRIES 32

typedef struct db_browse_txt_entry
{
    const uint8_t *key;
    uint8_t key_length;
    const uint8_t *value; /* NULL for a key without "=" */
    uint8_t value_length;
} db_browse_txt_entry;

/* Splits a TXT record into at most 32 entries (later ones are not kept),
 * each at its first "=". 4 INVALIDDATA when a length byte runs past the
 * end: the whole record is unusable. */
aud_error db_browse_txt_split(const uint8_t *txt, uint16_t length, db_browse_txt_entry entries[DB_BROWSE_TXT_MAX_ENTRIES],
                              unsigned *count);
/* The entry of a key (without regard to case), or NULL. */
const db_browse_txt_entry *db_browse_txt_find(const db_browse_txt_entry *entries, unsigned count, const char *key);

/* A decimal number of at most max. */
aud_bool db_browse_txt_parse_uint(const uint8_t *value, uint8_t length, uint32_t max, uint32_t *out);
/* "a.b.c", each number at most 255. */
aud_bool db_browse_txt_parse_version(const uint8_t *value, uint8_t length, db_browse_version *out);
/* "a.b.c.d", each number at most 255, as a << 24 | b << 16 | c << 8 | d. */
aud_bool db_browse_txt_parse_dotted4(const uint8_t *value, uint8_t length, uint32_t *out);
/* Exactly 16 hexadecimal digits into 8 bytes. */
aud_bool db_browse_txt_parse_device_id(const uint8_t *value, uint8_t length, uint8_t out[DB_BROWSE_ID_SIZE]);
/* An 8-byte identifier: up to 8 characters of plain text (zero-padded) or
 * "_" and pairs of hexadecimal digits giving up to 8 bytes. */
aud_bool db_browse_txt_parse_identifier(const uint8_t *value, uint8_t length, uint8_t out[DB_BROWSE_ID_SIZE]);
/* A channel's "enc": at most 8 numbers separated by single blanks. A number
 * from 1 to 64 is a PCM width in bits (the first is the default), any larger
 * one another encoding. 13 RANGE for more than 8 numbers, 4 INVALIDDATA for
 * anything else that is not such a list. */
aud_error db_browse_txt_parse_encodings(const uint8_t *value, uint8_t length, db_browse_encodings *out);
/* A value as text of at most size - 1 characters; false when it is longer. */
aud_bool db_browse_txt_copy_text(const uint8_t *value, uint8_t length, char *out, size_t size);

AUD_END_DECLS

#endif
