/*
 * Builds, checks and reads the big-endian head of conmon messages directly in the caller's buffer.
 * The readers test nothing, so conmon_message_validate or an equivalent check has to come before
 * them.
 */
#include "conmon_message.h"

#include <string.h>

#include "conmon_wire.h"

/* The vendor id as its 8 wire bytes: the text, NUL-padded. */
static void conmon_vendor_bytes(uint8_t out[CONMON_VENDOR_ID_SIZE], const char *vendor_id)
{
    memset(out, 0, CONMON_VENDOR_ID_SIZE);
    if (vendor_id) {
        /* An id of 8 characters fills the field without a NUL and a longer one is cut; NULL gives
           eight zeros. */
        size_t n = strnlen(vendor_id, CONMON_VENDOR_ID_SIZE);
        memcpy(out, vendor_id, n);
    }
}

aud_error conmon_message_init(uint8_t *msg, size_t capacity, uint16_t first_word, const char *vendor_id,
                              const void *body, size_t size)
{
    /* The body limit is tested before the sum, so 24 + size cannot wrap and fits the 16-bit length
       word. */
    if (!msg || (size && !body) || size > CONMON_MESSAGE_MAX_BODY || capacity < CONMON_MESSAGE_HEAD_SIZE + size)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_wire_put_be16(msg + 0, first_word);
    conmon_wire_put_be16(msg + 2, (uint16_t)(CONMON_MESSAGE_HEAD_SIZE + size));
    conmon_vendor_bytes(msg + 16, vendor_id);
    /* memmove allows a body that already lies in msg's buffer, but the head is written first, so
       the body must not overlap bytes 0 to 3 or 16 to 23. */
    if (size)
        memmove(msg + CONMON_MESSAGE_HEAD_SIZE, body, size);
    return AUD_SUCCESS;
}

aud_error conmon_message_validate(const uint8_t *msg, size_t size)
{
    if (!msg || size < CONMON_MESSAGE_HEAD_SIZE)
        return AUD_ERR_INVALIDDATA;
    uint16_t length = conmon_wire_be16(msg + 2);
    if (length < CONMON_MESSAGE_HEAD_SIZE || length > CONMON_MESSAGE_MAX_SIZE || length > size)
        return AUD_ERR_INVALIDDATA;
    return AUD_SUCCESS;
}

uint16_t conmon_message_get_first_word(const uint8_t *msg)
{
    return conmon_wire_be16(msg + 0);
}

uint16_t conmon_message_get_length(const uint8_t *msg)
{
    return conmon_wire_be16(msg + 2);
}

uint16_t conmon_message_get_seqnum(const uint8_t *msg)
{
    return conmon_wire_be16(msg + 4);
}

void conmon_message_get_source(const uint8_t *msg, conmon_instance_id *source)
{
    memcpy(source->device_id, msg + 8, CONMON_DEVICE_ID_SIZE);
    /* On the wire the instance at 6 precedes the device id at 8. */
    source->instance = conmon_wire_be16(msg + 6);
}

aud_bool conmon_message_vendor_is(const uint8_t *msg, const char *vendor_id)
{
    uint8_t want[CONMON_VENDOR_ID_SIZE];
    /* Padding makes the match exact: a shorter id matches only if zeros follow it in the message. */
    conmon_vendor_bytes(want, vendor_id);
    return memcmp(msg + 16, want, CONMON_VENDOR_ID_SIZE) == 0;
}

uint16_t conmon_message_get_body_size(const uint8_t *msg)
{
    uint16_t length = conmon_wire_be16(msg + 2);
    /* Without the test a length of 10 would wrap to 65522. */
    return length > CONMON_MESSAGE_HEAD_SIZE ? (uint16_t)(length - CONMON_MESSAGE_HEAD_SIZE) : 0;
}

const uint8_t *conmon_message_get_body(const uint8_t *msg)
{
    return msg + CONMON_MESSAGE_HEAD_SIZE;
}
