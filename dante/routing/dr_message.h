#ifndef DR_MESSAGE_H
#define DR_MESSAGE_H
/* ARC messages: a 10-byte header of big-endian u16 fields (version, length,
 * sequence, opcode, result), then u8 reserved slots, u8 item count, the
 * fixed-size items from offset 12 and a heap of variable data reached by u16
 * offsets from the start of the message.
 *
 * Everything read from a received message is checked against its received
 * length: a device is an outside peer and its offsets are never trusted. */

#include "aud_error.h"

AUD_BEGIN_DECLS

#define DR_MESSAGE_MAX 1400u
#define DR_HEADER_SIZE 10u
#define DR_ITEMS_OFFSET 12u
/* The highest protocol version this library writes into a request. */
#define DR_VERSION_MAX 0x271Du

enum
{
    DR_OP_CAPABILITIES = 0x1000,
    DR_OP_NAMES = 0x1002,
    DR_OP_NAMES2 = 0x1003,
    DR_OP_PROPERTIES = 0x1100,
    DR_OP_PROPERTY_SET = 0x1101,
    DR_OP_PROPERTY_AVAIL = 0x1102,
    DR_OP_CAPABILITY_SET = 0x1601,
    DR_OP_CAPABILITY_CLEAR = 0x1602,
    DR_OP_ALL_STALE = 0x1F11,
    DR_OP_TXCHANNELS = 0x2000,
    DR_OP_TXLABELS = 0x2010,
    DR_OP_TXLABEL_SET = 0x2011,
    DR_OP_TXCHANNEL_VALUES = 0x2032,
    DR_OP_TXCHANNEL_VALUES2 = 0x2033,
    DR_OP_TXFLOWS = 0x2200,
    DR_OP_TXFLOW_SET = 0x2201,
    DR_OP_RXCHANNELS = 0x3000,
    DR_OP_RXFLOWS = 0x3200,
    DR_OP_PROPERTIES2 = 0x3300
};

uint16_t dr_get_u16(const uint8_t *p);
uint32_t dr_get_u32(const uint8_t *p);
void dr_put_u16(uint8_t *p, uint16_t value);
void dr_put_u32(uint8_t *p, uint32_t value);

typedef struct dr_header
{
    uint16_t version;
    uint16_t length;
    uint16_t sequence;
    uint16_t opcode;
    uint16_t result;
} dr_header;

/* A received message: its bytes and the number received. */
typedef struct dr_message
{
    const uint8_t *data;
    uint16_t length;
} dr_message;

/* Checks a received datagram and reads its header: 4 INVALIDDATA when it is
 * shorter than the header, longer than 1400 bytes, or its length field
 * differs from the number of bytes received. */
aud_error dr_message_parse(const uint8_t *data, size_t size, dr_message *msg, dr_header *header);

/* The item list of a message with items of item_size bytes: 4 INVALIDDATA
 * when the message has no item count or 12 + count x item_size passes its
 * length. *heap_lower is where the heap may start. */
aud_error dr_message_items(const dr_message *msg, size_t item_size, uint16_t *count, uint16_t *heap_lower);

/* The address of item index (checked by dr_message_items beforehand). */
const uint8_t *dr_message_item(const dr_message *msg, size_t item_size, uint16_t index);

/* A u16 of the message at a fixed offset, or fallback when the message is too
 * short to hold it. */
uint16_t dr_message_u16_at(const dr_message *msg, size_t offset, uint16_t fallback);
uint32_t dr_message_u32_at(const dr_message *msg, size_t offset, uint32_t fallback);

/* Resolves a received offset: NULL for 0 (absent, no log line) or an offset
 * that is outside [lower, upper), leaves less than min_size bytes before upper
 * or is not a multiple of 2^alignment (each logged). A lower bound below 10
 * is raised to 10; upper 0 means the message's length, otherwise it must
 * exceed lower and is cut to the length. *size_out (may be NULL) gets the
 * bytes from the offset to the upper bound. */
const uint8_t *dgcp_offset_resolve_sized(const dr_message *msg, uint16_t offset, uint16_t lower, uint16_t upper,
                                         unsigned alignment, uint16_t min_size, uint16_t *size_out);

/* Resolves a NUL-terminated text at offset (lower bound as above) that must
 * end inside the message: NULL when absent or invalid. */
const char *dr_message_string(const dr_message *msg, uint16_t offset, uint16_t lower);

/* Copies a device name: 1 to 31 characters without ".", "@" or "=". False
 * (out emptied) otherwise. out has room for 32 bytes. */
#define DR_NAME_SIZE 32u
aud_bool dr_name_copy(const char *text, char out[DR_NAME_SIZE]);

/* A request being built: capacity (0 means 1400, never more) then the
 * message. */
typedef struct dr_packet
{
    uint32_t capacity;
    uint8_t message[DR_MESSAGE_MAX];
} dr_packet;

/* Writes the header with the version capped at 0x271D, length 10, sequence 0
 * and result 0. */
void dr_packet_init(dr_packet *packet, uint16_t version, uint16_t opcode);
uint16_t dr_packet_length(const dr_packet *packet);
void dr_packet_set_sequence(dr_packet *packet, uint16_t sequence);
/* Appends bytes: 31 MSGSIZE, the message unchanged, when they would pass the
 * capacity. */
aud_error dr_packet_add_bytes(dr_packet *packet, const void *bytes, size_t size);
aud_error dr_packet_add_u8(dr_packet *packet, uint8_t value);
aud_error dr_packet_add_u16(dr_packet *packet, uint16_t value);
aud_error dr_packet_add_u32(dr_packet *packet, uint32_t value);
/* Appends a zeroed sub-record at the next multiple of 2^alignment; gives its
 * offset and address. */
aud_error dr_packet_add_record(dr_packet *packet, size_t size, unsigned alignment, uint16_t *offset, uint8_t **record);
/* Starts the general body: reserved slots, item count 0. */
aud_error dr_packet_begin_body(dr_packet *packet, uint8_t reserved);
/* Appends one item and counts it (at most 255). */
aud_error dr_packet_add_item(dr_packet *packet, const void *item, size_t size);
/* Appends an id to a list of ranges {first, second}: an id right after the
 * last range's end extends it; else a new item {0, id}. */
aud_error dr_packet_add_id(dr_packet *packet, uint16_t id);
/* One range item {first, second}. */
aud_error dr_packet_add_range(dr_packet *packet, uint16_t first, uint16_t second);

AUD_END_DECLS

#endif
