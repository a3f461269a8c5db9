/*
 * Takes TXT records apart and turns their values into numbers, versions, identifiers and encoding
 * lists. db_browse_txt_split cuts a record into entries that point into the caller's bytes,
 * db_browse_txt_find picks one by key, and the parsers read its value by pointer and length. The
 * number, version, identifier and encoding parsers accept a value only when all of it fits the
 * form, and they write the caller's output only on success, building it in locals first. The
 * record must therefore outlive its entries, but not the parsed results.
 */
#include "db_browse_txt.h"

#include <ctype.h>
#include <string.h>

aud_error db_browse_txt_split(const uint8_t *txt, uint16_t length, db_browse_txt_entry entries[DB_BROWSE_TXT_MAX_ENTRIES],
                              unsigned *count)
{
    if (!count || !entries || (length && !txt))
        return AUD_ERR_INVALIDPARAMETER;
    *count = 0;
    unsigned at = 0;
    while (at < length) {
        const uint8_t size = txt[at++];
        /* at is already past the length byte and at most length, so the subtraction cannot wrap. */
        if (size > length - at)
            return AUD_ERR_INVALIDDATA;
        const uint8_t *entry = txt + at;
        at += size;
        /* Entries beyond the limit are still walked, so a bad length byte late in the record is
           found all the same. */
        if (size == 0 || *count == DB_BROWSE_TXT_MAX_ENTRIES)
            continue;
        const uint8_t *equals = memchr(entry, '=', size);
        db_browse_txt_entry *e = &entries[(*count)++];
        e->key = entry;
        /* For "a=b" the size is 3 and the key length 1, leaving 3 - 1 - 1 = 1 byte of value. "a="
           gives a non-NULL value of length 0, which sets it apart from a bare "a". */
        if (equals) {
            e->key_length = (uint8_t)(equals - entry);
            e->value = equals + 1;
            e->value_length = (uint8_t)(size - e->key_length - 1);
        } else {
            e->key_length = size;
            e->value = NULL;
            e->value_length = 0;
        }
    }
    return AUD_SUCCESS;
}

/* When a key occurs more than once, the first entry wins. */
const db_browse_txt_entry *db_browse_txt_find(const db_browse_txt_entry *entries, unsigned count, const char *key)
{
    const size_t key_length = strlen(key);
    for (unsigned i = 0; i < count; ++i) {
        if (entries[i].key_length != key_length)
            continue;
        unsigned j = 0;
        /* The cast matters where char is signed: tolower takes only unsigned char values or EOF. */
        while (j < key_length && tolower(entries[i].key[j]) == tolower((unsigned char)key[j]))
            ++j;
        if (j == key_length)
            return &entries[i];
    }
    return NULL;
}

/* Reads the decimal number at value[*at]; at least one digit, at most max. */
static aud_bool parse_number(const uint8_t *value, uint8_t length, unsigned *at, uint32_t max, uint32_t *out)
{
    /* n is at most max, a 32-bit number, before each step, so times ten plus a digit cannot
       overflow 64 bits. Leading zeros are accepted. */
    uint64_t n = 0;
    const unsigned start = *at;
    while (*at < length && isdigit(value[*at])) {
        n = n * 10 + (uint64_t)(value[*at] - '0');
        if (n > max)
            return false;
        ++*at;
    }
    if (*at == start)
        return false;
    *out = (uint32_t)n;
    return true;
}

aud_bool db_browse_txt_parse_uint(const uint8_t *value, uint8_t length, uint32_t max, uint32_t *out)
{
    unsigned at = 0;
    uint32_t n;
    /* Requiring at == length refuses trailing bytes, such as the "x" in "12x". */
    if (!value || !parse_number(value, length, &at, max, &n) || at != length)
        return false;
    *out = n;
    return true;
}

/* count numbers of at most 255 separated by single dots. */
static aud_bool parse_dotted(const uint8_t *value, uint8_t length, unsigned count, uint8_t *out)
{
    if (!value)
        return false;
    unsigned at = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t n;
        /* Consumes the dot before every number but the first. "1..2" fails because parse_number
           then finds no digit. */
        if (i > 0 && (at >= length || value[at++] != '.'))
            return false;
        if (!parse_number(value, length, &at, 255, &n))
            return false;
        out[i] = (uint8_t)n;
    }
    return at == length;
}

aud_bool db_browse_txt_parse_version(const uint8_t *value, uint8_t length, db_browse_version *out)
{
    /* parse_dotted may have filled some parts before it fails, so they go to a local array and
       *out stays untouched. */
    uint8_t parts[3];
    if (!parse_dotted(value, length, 3, parts))
        return false;
    out->major = parts[0];
    out->minor = parts[1];
    out->patch = parts[2];
    return true;
}

aud_bool db_browse_txt_parse_dotted4(const uint8_t *value, uint8_t length, uint32_t *out)
{
    uint8_t parts[4];
    if (!parse_dotted(value, length, 4, parts))
        return false;
    *out = (uint32_t)parts[0] << 24 | (uint32_t)parts[1] << 16 | (uint32_t)parts[2] << 8 | parts[3];
    return true;
}

static int hex_digit(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (uint8_t)tolower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/* length / 2 bytes from pairs of hexadecimal digits. */
static aud_bool parse_hex(const uint8_t *value, uint8_t length, uint8_t *out)
{
    if (length % 2)
        return false;
    for (unsigned i = 0; i < length; i += 2) {
        const int high = hex_digit(value[i]), low = hex_digit(value[i + 1]);
        if (high < 0 || low < 0)
            return false;
        /* "1f" gives high 1 and low 15, so 1 << 4 | 15 = 0x1f. */
        out[i / 2] = (uint8_t)(high << 4 | low);
    }
    return true;
}

aud_bool db_browse_txt_parse_device_id(const uint8_t *value, uint8_t length, uint8_t out[DB_BROWSE_ID_SIZE])
{
    uint8_t id[DB_BROWSE_ID_SIZE];
    if (!value || length != 2 * DB_BROWSE_ID_SIZE || !parse_hex(value, length, id))
        return false;
    memcpy(out, id, sizeof id);
    return true;
}

/* A leading "_" always selects the hexadecimal form, so plain text cannot begin with one. "AB"
   becomes 41 42 and six zero bytes, and "_4142" gives the same identifier. */
aud_bool db_browse_txt_parse_identifier(const uint8_t *value, uint8_t length, uint8_t out[DB_BROWSE_ID_SIZE])
{
    uint8_t id[DB_BROWSE_ID_SIZE] = {0};
    if (!value)
        return false;
    if (length > 0 && value[0] == '_') {
        if (length - 1 > 2 * DB_BROWSE_ID_SIZE || !parse_hex(value + 1, (uint8_t)(length - 1), id))
            return false;
    } else {
        if (length > DB_BROWSE_ID_SIZE)
            return false;
        memcpy(id, value, length);
    }
    memcpy(out, id, sizeof id);
    return true;
}

/* Inserts n in ascending order and drops a repeat. It does not check for room: the caller's limit
   on the count of numbers keeps others[] from overflowing. */
static void add_other(db_browse_encodings *enc, uint32_t n)
{
    unsigned at = 0;
    while (at < enc->num_others && enc->others[at] < n)
        ++at;
    if (at < enc->num_others && enc->others[at] == n)
        return;
    memmove(&enc->others[at + 1], &enc->others[at], (enc->num_others - at) * sizeof enc->others[0]);
    enc->others[at] = n;
    ++enc->num_others;
}

aud_error db_browse_txt_parse_encodings(const uint8_t *value, uint8_t length, db_browse_encodings *out)
{
    if (!value || length == 0)
        return AUD_ERR_INVALIDDATA;
    unsigned blanks = 0;
    /* Each number after the first needs a blank before it, so counting blanks bounds the numbers
       before any is stored. The loop below refuses double, leading and trailing blanks. */
    for (unsigned i = 0; i < length; ++i)
        blanks += value[i] == ' ';
    if (blanks + 1 > DB_BROWSE_MAX_ENCODINGS)
        return AUD_ERR_RANGE;
    db_browse_encodings enc;
    memset(&enc, 0, sizeof enc);
    unsigned at = 0;
    for (;;) {
        uint32_t n;
        if (!parse_number(value, length, &at, UINT32_MAX, &n) || n == 0)
            return AUD_ERR_INVALIDDATA;
        if (n <= 64) {
            /* Rounds the width up to whole bytes: 16 gives 23 / 8 - 1 = bit 1, while 20 and 24
               both give bit 2. 64 gives bit 7, the highest used. */
            enc.pcm_mask |= (uint16_t)(1u << ((n + 7) / 8 - 1));
            if (!enc.pcm_default)
                enc.pcm_default = (uint16_t)n;
        } else {
            add_other(&enc, n);
        }
        if (at == length)
            break;
        if (value[at++] != ' ')
            return AUD_ERR_INVALIDDATA;
    }
    *out = enc;
    return AUD_SUCCESS;
}

/* size must be at least 1, because the terminator is always written. A NULL value gives an empty
   text and counts as fitting. */
aud_bool db_browse_txt_copy_text(const uint8_t *value, uint8_t length, char *out, size_t size)
{
    size_t n = value ? length : 0;
    const aud_bool fits = n < size;
    if (!fits)
        n = size - 1;
    if (n)
        memcpy(out, value, n);
    out[n] = '\0';
    return fits;
}
