/*
 * Decodes one item of a transmit channel, receive channel or label list into a plain record. The
 * caller must first have the list checked with dr_message_items, which gives the heap bound and
 * the count that index must stay below. A decoder then clears its output, checks the id and
 * follows the item's offsets to names and, for channels, encodings. The encodings still point into
 * the message, so they must not outlive it, and after an error the output may be partly filled.
 */
#include "dr_bodies.h"

#include <string.h>

uint16_t dr_encodings_body_get(const dr_encodings_body *enc, uint8_t i)
{
    return (enc->present && i < enc->count) ? dr_get_u16(enc->list + 2u * i) : 0;
}

/* A missing or cut record leaves the channel without encodings. */
static void read_encodings(const dr_message *msg, uint16_t offset, uint16_t lower, dr_encodings_body *out)
{
    memset(out, 0, sizeof *out);
    uint16_t room = 0;
    const uint8_t *p = dgcp_offset_resolve_sized(msg, offset, lower, 0, 1, 8, &room);
    if (!p)
        return;
    uint8_t count = p[5];
    /* Six bytes of header and two per encoding must fit: a count of 3 needs 12 bytes. */
    if (6u + 2u * count > room)
        return;
    out->present = true;
    out->sample_rate = dr_get_u32(p);
    out->index = p[4];
    out->count = count;
    out->list = p + 6;
}

/* Ids start at 1, so one that passes can index a table as id - 1; a count of 0 refuses every id. */
static aud_bool id_in_range(uint16_t id, uint16_t count)
{
    return id >= 1 && id <= count;
}

aud_error dr_txchannel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                   dr_txchannel_body *out)
{
    memset(out, 0, sizeof *out);
    const uint8_t *item = dr_message_item(msg, DR_TXCHANNEL_ITEM_SIZE, index);
    out->id = dr_get_u16(item);
    out->flags = dr_get_u16(item + 2);
    if (!id_in_range(out->id, limits->num_txchannels))
        return DR_ERR_CAPABILITIES_CHANGED;
    /* Bits 1 to 3 move down by one: flags 0x0A give 1 | 4 = 5. */
    out->flag_value = (uint8_t)(((out->flags & 0x2) ? 1 : 0) | ((out->flags & 0x4) ? 2 : 0) | ((out->flags & 0x8) ? 4 : 0));
    read_encodings(msg, dr_get_u16(item + 4), heap_lower, &out->encodings);
    if (!dr_name_copy(dr_message_string(msg, dr_get_u16(item + 6), heap_lower), out->name))
        return AUD_ERR_INVALIDPARAMETER;
    return AUD_SUCCESS;
}

/* An absent text is empty; a present one must be a valid name. */
static aud_bool optional_name(const dr_message *msg, uint16_t offset, uint16_t lower, char out[DR_NAME_SIZE],
                              aud_bool *present)
{
    out[0] = 0;
    *present = offset != 0;
    if (!offset)
        return true;
    return dr_name_copy(dr_message_string(msg, offset, lower), out);
}

aud_error dr_rxchannel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                   dr_rxchannel_body *out)
{
    memset(out, 0, sizeof *out);
    const uint8_t *item = dr_message_item(msg, DR_RXCHANNEL_ITEM_SIZE, index);
    out->id = dr_get_u16(item);
    out->flags = dr_get_u16(item + 2);
    if (!id_in_range(out->id, limits->num_rxchannels))
        return DR_ERR_CAPABILITIES_CHANGED;
    out->self_subscribe = (out->flags & 0x8) != 0;
    /* Bits 5 and 4 read as a two-bit number: 0x10 gives 1, 0x20 gives 2, 0x30 gives 3 and neither
       gives 0. */
    if (out->flags & 0x20)
        out->mode = (uint8_t)(2 + ((out->flags & 0x10) ? 1 : 0));
    else if (out->flags & 0x10)
        out->mode = 1;
    read_encodings(msg, dr_get_u16(item + 4), heap_lower, &out->encodings);
    out->interface_mask = item[12];
    out->interface_bits = item[13];
    out->status = dr_get_u16(item + 14);
    /* Stays so unless flag 0x100 is set and its record can be read with a first word of at least
       2; a bad record is no error. */
    out->value = DR_VALUE_NONE;
    if (out->flags & 0x100)
    {
        const uint8_t *rec = dgcp_offset_resolve_sized(msg, dr_get_u16(item + 18), heap_lower, 0, 1, 4, NULL);
        if (rec && dr_get_u16(rec) >= 2)
            out->value = dr_get_u16(rec + 2);
    }
    aud_bool present = false;
    if (!optional_name(msg, dr_get_u16(item + 10), heap_lower, out->name, &present))
        return AUD_ERR_INVALIDPARAMETER;

    uint16_t channel_offset = dr_get_u16(item + 6);
    uint16_t device_offset = dr_get_u16(item + 8);
    /* One offset being 0 is not enough to count as unsubscribed: the texts then go on to the name
       checks. */
    if (!channel_offset && !device_offset)
        return AUD_SUCCESS;
    if (!dr_name_copy(dr_message_string(msg, channel_offset, heap_lower), out->sub_channel))
        return AUD_ERR_INVALIDPARAMETER;
    const char *device = dr_message_string(msg, device_offset, heap_lower);
    if (device && out->self_subscribe && strcmp(device, ".") == 0)
        strcpy(out->sub_device, ".");
    else if (!dr_name_copy(device, out->sub_device))
        return AUD_ERR_INVALIDPARAMETER;
    /* Set last, so a refused subscription never shows as subscribed. */
    out->subscribed = true;
    return AUD_SUCCESS;
}

aud_error dr_txlabel_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                 dr_txlabel_body *out)
{
    memset(out, 0, sizeof *out);
    const uint8_t *item = dr_message_item(msg, DR_TXLABEL_ITEM_SIZE, index);
    out->slot = dr_get_u16(item);
    if (!id_in_range(out->slot, limits->num_txlabels))
        return DR_ERR_CAPABILITIES_CHANGED;
    uint16_t channel = dr_get_u16(item + 2);
    /* A label naming an unknown channel is kept with channel 0, while a slot out of range refuses
       the item. */
    out->channel = id_in_range(channel, limits->num_txchannels) ? channel : 0;
    aud_bool present = false;
    if (!optional_name(msg, dr_get_u16(item + 4), heap_lower, out->text, &present))
        return AUD_ERR_INVALIDPARAMETER;
    return AUD_SUCCESS;
}
