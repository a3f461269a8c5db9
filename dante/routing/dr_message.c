/*
 * Reads and builds messages with big-endian fields: a header, an item table and a heap of records
 * reached by offsets from the message start. For reading, dr_message_parse checks the length, then
 * dr_message_items finds where the table ends, which is the lower bound for resolving offsets. For
 * building, the length field inside the packet is the record of how much is written, so
 * dr_packet_init has to come first, then dr_packet_begin_body, the items, and last the records. An
 * add that fails for lack of room leaves the packet as it was.
 */
#include "dr_message.h"

#include "aud_log.h"

#include <string.h>

uint16_t dr_get_u16(const uint8_t *p)
{
    return (uint16_t)((p[0] << 8) | p[1]);
}

uint32_t dr_get_u32(const uint8_t *p)
{
    /* The casts come before the shifts because p[0] << 24 as an int would overflow from 0x80 up. */
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

void dr_put_u16(uint8_t *p, uint16_t value)
{
    p[0] = (uint8_t)(value >> 8);
    p[1] = (uint8_t)value;
}

void dr_put_u32(uint8_t *p, uint32_t value)
{
    p[0] = (uint8_t)(value >> 24);
    p[1] = (uint8_t)(value >> 16);
    p[2] = (uint8_t)(value >> 8);
    p[3] = (uint8_t)value;
}

aud_error dr_message_parse(const uint8_t *data, size_t size, dr_message *msg, dr_header *header)
{
    if (!data || !msg || !header)
        return AUD_ERR_INVALIDPARAMETER;
    if (size < DR_HEADER_SIZE || size > DR_MESSAGE_MAX)
        return AUD_ERR_INVALIDDATA;
    if (dr_get_u16(data + 2) != size)
        return AUD_ERR_INVALIDDATA;
    /* Only the pointer is kept, so the caller's buffer has to stay valid as long as msg is used. */
    msg->data = data;
    msg->length = (uint16_t)size;
    header->version = dr_get_u16(data);
    header->length = dr_get_u16(data + 2);
    header->sequence = dr_get_u16(data + 4);
    header->opcode = dr_get_u16(data + 6);
    header->result = dr_get_u16(data + 8);
    return AUD_SUCCESS;
}

aud_error dr_message_items(const dr_message *msg, size_t item_size, uint16_t *count, uint16_t *heap_lower)
{
    if (msg->length < DR_ITEMS_OFFSET)
        return AUD_ERR_INVALIDDATA;
    size_t n = msg->data[11];
    /* The count is one byte, so there are at most 255 items; the end of the table is also where
       the heap may start. */
    size_t end = DR_ITEMS_OFFSET + n * item_size;
    if (end > msg->length)
        return AUD_ERR_INVALIDDATA;
    *count = (uint16_t)n;
    if (heap_lower)
        *heap_lower = (uint16_t)end;
    return AUD_SUCCESS;
}

const uint8_t *dr_message_item(const dr_message *msg, size_t item_size, uint16_t index)
{
    return msg->data + DR_ITEMS_OFFSET + (size_t)index * item_size;
}

uint16_t dr_message_u16_at(const dr_message *msg, size_t offset, uint16_t fallback)
{
    /* A field counts only if it lies wholly inside: at length 12 a u16 at offset 11 gives the
       fallback. */
    return offset + 2 <= msg->length ? dr_get_u16(msg->data + offset) : fallback;
}

uint32_t dr_message_u32_at(const dr_message *msg, size_t offset, uint32_t fallback)
{
    return offset + 4 <= msg->length ? dr_get_u32(msg->data + offset) : fallback;
}

const uint8_t *dgcp_offset_resolve_sized(const dr_message *msg, uint16_t offset, uint16_t lower, uint16_t upper,
                                         unsigned alignment, uint16_t min_size, uint16_t *size_out)
{
    /* 0 stands for an absent record, so it returns NULL without a log line. */
    if (offset == 0)
        return NULL;
    if (lower < DR_HEADER_SIZE)
        lower = DR_HEADER_SIZE;
    if (upper == 0)
        upper = msg->length;
    else
    {
        if (upper <= lower)
        {
            AUD_PLOG(AUD_PLOG_NOTICE, "%s: upper bound %u < lower bound %u\n", __func__, upper, lower);
            return NULL;
        }
        if (upper > msg->length)
            upper = msg->length;
    }
    if (offset < lower || offset >= upper)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: offset %u not in range %u .. %u\n", __func__, offset, lower, upper);
        return NULL;
    }
    uint16_t room = (uint16_t)(upper - offset);
    if (room < min_size)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: max size %u < min size %u\n", __func__, room, min_size);
        return NULL;
    }
    /* The alignment is an exponent of two: 0 takes any offset, 1 even ones, 2 multiples of 4. It
       applies to the offset, not to the address in memory. */
    uint32_t mask = (alignment < 16) ? ((1u << alignment) - 1u) : 0xFFFFu;
    if (offset & mask)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: offset %u mismatched alignment %u (%x)\n", __func__, offset, alignment, mask);
        return NULL;
    }
    if (size_out)
        *size_out = room;
    return msg->data + offset;
}

const char *dr_message_string(const dr_message *msg, uint16_t offset, uint16_t lower)
{
    uint16_t room = 0;
    const uint8_t *p = dgcp_offset_resolve_sized(msg, offset, lower, 0, 0, 1, &room);
    if (!p)
        return NULL;
    /* The terminator has to come before the message ends, because callers use string functions on
       the result. */
    if (!memchr(p, 0, room))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: text at %u runs past the message\n", __func__, offset);
        return NULL;
    }
    return (const char *)p;
}

aud_bool dr_name_copy(const char *text, char out[DR_NAME_SIZE])
{
    out[0] = 0;
    if (!text)
        return false;
    /* strnlen goes first: a result below DR_NAME_SIZE proves there is a terminator for strpbrk to
       stop at, and n + 1 then takes it along in the copy. */
    size_t n = strnlen(text, DR_NAME_SIZE);
    /* The field holds 31 characters: a longer name is refused, not cut. */
    if (n == 0 || n >= DR_NAME_SIZE || strpbrk(text, ".@="))
        return false;
    memcpy(out, text, n + 1);
    return true;
}

/* A capacity of 0 means the full DR_MESSAGE_MAX, and a larger one is brought down to it. */
static uint32_t packet_capacity(const dr_packet *packet)
{
    return (packet->capacity == 0 || packet->capacity > DR_MESSAGE_MAX) ? DR_MESSAGE_MAX : packet->capacity;
}

void dr_packet_init(dr_packet *packet, uint16_t version, uint16_t opcode)
{
    dr_put_u16(packet->message, version > DR_VERSION_MAX ? DR_VERSION_MAX : version);
    dr_put_u16(packet->message + 2, DR_HEADER_SIZE);
    dr_put_u16(packet->message + 4, 0);
    dr_put_u16(packet->message + 6, opcode);
    dr_put_u16(packet->message + 8, 0);
}

uint16_t dr_packet_length(const dr_packet *packet)
{
    return dr_get_u16(packet->message + 2);
}

void dr_packet_set_sequence(dr_packet *packet, uint16_t sequence)
{
    dr_put_u16(packet->message + 4, sequence);
}

/* Makes start + size the new length, so start must not lie below the present length, or bytes
   already written would be cut off. */
static aud_error packet_reserve(dr_packet *packet, size_t start, size_t size, uint8_t **where)
{
    if (start + size > packet_capacity(packet))
        return AUD_ERR_MSGSIZE;
    uint16_t length = dr_packet_length(packet);
    /* An alignment gap is zeroed so that no old buffer contents end up in the message. */
    if (start > length)
        memset(packet->message + length, 0, start - length);
    *where = packet->message + start;
    dr_put_u16(packet->message + 2, (uint16_t)(start + size));
    return AUD_SUCCESS;
}

aud_error dr_packet_add_bytes(dr_packet *packet, const void *bytes, size_t size)
{
    uint8_t *where = NULL;
    aud_error result = packet_reserve(packet, dr_packet_length(packet), size, &where);
    if (result == AUD_SUCCESS && size)
        memcpy(where, bytes, size);
    return result;
}

aud_error dr_packet_add_u8(dr_packet *packet, uint8_t value)
{
    return dr_packet_add_bytes(packet, &value, 1);
}

aud_error dr_packet_add_u16(dr_packet *packet, uint16_t value)
{
    uint8_t b[2];
    dr_put_u16(b, value);
    return dr_packet_add_bytes(packet, b, 2);
}

aud_error dr_packet_add_u32(dr_packet *packet, uint32_t value)
{
    uint8_t b[4];
    dr_put_u32(b, value);
    return dr_packet_add_bytes(packet, b, 4);
}

aud_error dr_packet_add_record(dr_packet *packet, size_t size, unsigned alignment, uint16_t *offset, uint8_t **record)
{
    size_t step = (size_t)1 << (alignment < 8 ? alignment : 8);
    /* Length 13 with alignment 2 gives step 4 and start (13 + 3) / 4 * 4 = 16. */
    size_t start = (dr_packet_length(packet) + step - 1) / step * step;
    uint8_t *where = NULL;
    aud_error result = packet_reserve(packet, start, size, &where);
    if (result != AUD_SUCCESS)
        return result;
    memset(where, 0, size);
    if (offset)
        *offset = (uint16_t)start;
    if (record)
        *record = where;
    return AUD_SUCCESS;
}

aud_error dr_packet_begin_body(dr_packet *packet, uint8_t reserved)
{
    if (dr_packet_length(packet) != DR_HEADER_SIZE)
        return AUD_ERR_INVALIDSTATE;
    uint8_t b[2] = {reserved, 0};
    return dr_packet_add_bytes(packet, b, 2);
}

/* Items have to be added before any record: the reader expects them back to back from
   DR_ITEMS_OFFSET, while this appends at the end. */
aud_error dr_packet_add_item(dr_packet *packet, const void *item, size_t size)
{
    /* The count is one byte; a 256th item would wrap it to 0. */
    if (dr_packet_length(packet) < DR_ITEMS_OFFSET || packet->message[11] == 0xFF)
        return AUD_ERR_INVALIDSTATE;
    aud_error result = dr_packet_add_bytes(packet, item, size);
    if (result == AUD_SUCCESS)
        packet->message[11]++;
    return result;
}

aud_error dr_packet_add_range(dr_packet *packet, uint16_t first, uint16_t second)
{
    uint8_t item[4];
    dr_put_u16(item, first);
    dr_put_u16(item + 2, second);
    return dr_packet_add_item(packet, item, sizeof item);
}

/* Packs consecutive ids into ranges: 5, 6, 7, 9 start as (0, 5), grow to (5, 6) and (5, 7), and
   then open a new item (0, 9). The last four bytes are taken for the last item, so the packet's
   items have to be ranges and no record may follow them yet. */
aud_error dr_packet_add_id(dr_packet *packet, uint16_t id)
{
    uint16_t length = dr_packet_length(packet);
    if (length >= DR_ITEMS_OFFSET + 4 && packet->message[11] > 0)
    {
        uint8_t *last = packet->message + length - 4;
        uint16_t first = dr_get_u16(last);
        uint16_t second = dr_get_u16(last + 2);
        if (second != 0xFFFF && id == second + 1)
        {
            dr_put_u16(last, first ? first : second);
            dr_put_u16(last + 2, id);
            return AUD_SUCCESS;
        }
    }
    return dr_packet_add_range(packet, 0, id);
}
