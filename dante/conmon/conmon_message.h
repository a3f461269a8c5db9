#ifndef CONMON_MESSAGE_H
#define CONMON_MESSAGE_H

/* Conmon messages: what travels between Dante devices and the ConMon
 * service, inside a Send Message request toward a named device and inside
 * "Channel Message" events from the service. A 24-byte big-endian head
 * (first word, length, sequence number, source instance, source device id,
 * vendor id), then the body of at most 1448 bytes. */

#include "aud_error.h"
#include "conmon_types.h"

AUD_BEGIN_DECLS

#define CONMON_MESSAGE_HEAD_SIZE 24u
#define CONMON_MESSAGE_MAX_BODY 1448u
#define CONMON_MESSAGE_MAX_SIZE 1472u
#define CONMON_VENDOR_ID_SIZE 8u

/* The vendor id of platform bodies (8 characters, no NUL on the wire). */
#define CONMON_VENDOR_ID_PLATFORM "Platform"

/* Writes the first word, the length (24 + size), the vendor id (up to 8
 * characters, NUL-padded) and the body into msg (capacity bytes). Sequence
 * number, instance and source device id are left as they are. 3 for a body
 * above 1448 bytes, NULL arguments or a capacity below 24 + size. */
aud_error conmon_message_init(uint8_t *msg, size_t capacity, uint16_t first_word, const char *vendor_id,
                              const void *body, size_t size);

/* 0 when the conmon message at msg, with `size` bytes available from there,
 * has a length word of 24 to 1472 that fits inside them; else 4. */
aud_error conmon_message_validate(const uint8_t *msg, size_t size);

/* Readers of a validated message's head. */
uint16_t conmon_message_get_first_word(const uint8_t *msg);
uint16_t conmon_message_get_length(const uint8_t *msg);
uint16_t conmon_message_get_seqnum(const uint8_t *msg);
/* The 10-byte source {device id, instance}. */
void conmon_message_get_source(const uint8_t *msg, conmon_instance_id *source);
/* True when the vendor id equals the given one (up to 8 characters). */
aud_bool conmon_message_vendor_is(const uint8_t *msg, const char *vendor_id);
/* The length word minus 24 (0 for a length below 24). */
uint16_t conmon_message_get_body_size(const uint8_t *msg);
const uint8_t *conmon_message_get_body(const uint8_t *msg);

AUD_END_DECLS

#endif
