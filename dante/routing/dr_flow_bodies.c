/*
 * Decodes the transmit and receive flow records of a response into plain structs. An item holds
 * the offset of a record, and the record holds further offsets to addresses, an extension and, for
 * receive flows, slot bitmaps; each is resolved against the message bounds and the heap's lower
 * end before it is read. The decoded bodies point into the message instead of copying the slot
 * lists, so the message has to outlive them. The slot functions need a body that decoded with
 * AUD_SUCCESS.
 */
#include "dr_bodies.h"

#include <stdio.h>
#include <string.h>

/* Address record: u8, u8 family (2 IPv4), u16 port, u32 address. */
static void read_address(const dr_message *msg, uint16_t offset, uint16_t lower, dr_flow_address *out)
{
    /* Cleared first, so an offset of 0, one out of range or a family other than 2 leaves present
       false; the flow itself still decodes. */
    memset(out, 0, sizeof *out);
    const uint8_t *p = dgcp_offset_resolve_sized(msg, offset, lower, 0, 1, 8, NULL);
    if (!p || p[1] != 2)
        return;
    out->present = true;
    out->port = dr_get_u16(p + 2);
    out->ipv4 = dr_get_u32(p + 4);
}

/* The flow record an item points at, with at least fixed bytes before the
 * message ends; *room is what follows it. */
static const uint8_t *flow_record(const dr_message *msg, uint16_t index, uint16_t lower, uint16_t fixed, uint16_t *room)
{
    /* The index is not checked here; it has to be below the count that dr_message_items gave. */
    const uint8_t *item = dr_message_item(msg, DR_FLOW_ITEM_SIZE, index);
    return dgcp_offset_resolve_sized(msg, dr_get_u16(item), lower, 0, 1, fixed, room);
}

static aud_bool flow_id_ok(uint16_t id, uint16_t max)
{
    /* Ids start at 1, and a max of 0 means no upper limit is applied. */
    return id >= 1 && (max == 0 || id <= max);
}

/* Extension record: u16 count, then count u16 fields numbered from 1. */
static uint16_t ext_field(const uint8_t *ext, uint16_t count, unsigned field)
{
    /* The count takes bytes 0 and 1, so field 4 sits at bytes 8 and 9; a field the record lacks
       reads as 0. */
    return (ext && field >= 1 && field <= count) ? dr_get_u16(ext + 2u * field) : 0;
}

aud_error dr_txflow_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                dr_txflow_body *out)
{
    memset(out, 0, sizeof *out);
    uint16_t room = 0;
    const uint8_t *rec = flow_record(msg, index, heap_lower, 16, &room);
    if (!rec)
        return AUD_ERR_INVALIDDATA;
    out->id = dr_get_u16(rec);
    out->flags = dr_get_u16(rec + 2);
    out->value4 = dr_get_u32(rec + 4);
    out->value10 = dr_get_u16(rec + 10);
    out->num_addresses = dr_get_u16(rec + 12);
    out->num_slots = dr_get_u16(rec + 14);
    /* Values beyond the limits get a code of their own, so that the caller can tell them from a
       malformed record. */
    if (!flow_id_ok(out->id, limits->max_txflows) || out->num_slots > limits->max_txflow_slots ||
        out->num_addresses > DR_MAX_INTERFACES)
        return DR_ERR_CAPABILITIES_CHANGED;
    aud_bool has_ext = dr_get_u16(msg->data) >= 0x2601;
    /* Two addresses and four slots with an extension offset need 16 + 4 + 8 + 2 = 30 bytes; until
       this is known to fit in room, neither list may be read. */
    size_t size = 16u + 2u * (size_t)out->num_addresses + 2u * (size_t)out->num_slots + (has_ext ? 2u : 0u);
    if (size > room)
        return AUD_ERR_INVALIDDATA;
    for (uint16_t i = 0; i < out->num_addresses; i++)
        read_address(msg, dr_get_u16(rec + 16 + 2 * i), heap_lower, &out->addresses[i]);
    out->slot_ids = rec + 16 + 2 * out->num_addresses;

    const uint8_t *ext = NULL;
    uint16_t ext_count = 0;
    if (has_ext)
    {
        uint16_t ext_room = 0;
        ext = dgcp_offset_resolve_sized(msg, dr_get_u16(out->slot_ids + 2 * out->num_slots), heap_lower, 0, 1, 2, &ext_room);
        if (ext)
        {
            ext_count = dr_get_u16(ext);
            /* A count that claims more fields than the message holds drops the whole extension,
               and its values become 0. */
            if (2u + 2u * (size_t)ext_count > ext_room)
                ext = NULL, ext_count = 0;
        }
    }
    out->ext_value = ext_field(ext, ext_count, 4);
    out->ext_value2 = ((uint32_t)ext_field(ext, ext_count, 6) << 16) | ext_field(ext, ext_count, 7);
    out->ext_kind = ext_field(ext, ext_count, 8);
    /* Without a usable name the flow is called by its number, so id 7 gives "7". A name that is
       too long is replaced as well, not cut, and strcpy relies on that test. */
    const char *name = dr_message_string(msg, ext_field(ext, ext_count, 5), heap_lower);
    if (!name || strnlen(name, DR_NAME_SIZE) >= DR_NAME_SIZE || !name[0])
        snprintf(out->name, sizeof out->name, "%d", out->id);
    else
        strcpy(out->name, name);
    return AUD_SUCCESS;
}

uint16_t dr_txflow_body_slot(const dr_txflow_body *flow, uint16_t slot, const dr_limits *limits)
{
    if (slot >= flow->num_slots)
        return 0;
    uint16_t id = dr_get_u16(flow->slot_ids + 2 * slot);
    /* A channel id outside 1 to num_txchannels reads as 0, like a slot past the end. */
    return (id >= 1 && id <= limits->num_txchannels) ? id : 0;
}

static aud_error rxflow_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                               aud_bool check_slots, dr_rxflow_body *out)
{
    memset(out, 0, sizeof *out);
    uint16_t room = 0;
    const uint8_t *rec = flow_record(msg, index, heap_lower, 20, &room);
    if (!rec)
        return AUD_ERR_INVALIDDATA;
    out->msg = msg;
    out->heap_lower = heap_lower;
    out->id = dr_get_u16(rec);
    out->flags = dr_get_u16(rec + 2);
    out->flag_bits = (uint8_t)(((out->flags & 0x2) ? 1 : 0) | ((out->flags & 0x200) ? 2 : 0));
    out->default_pair[0] = (out->flags & 0x1) ? 0 : 1920;
    out->value4 = dr_get_u32(rec + 4);
    out->value10 = dr_get_u16(rec + 10);
    out->num_interfaces = dr_get_u16(rec + 12);
    out->num_slots = dr_get_u16(rec + 14);
    out->slot_size = dr_get_u16(rec + 16);
    if (!flow_id_ok(out->id, limits->max_rxflows) || out->num_slots > limits->max_rxflow_slots ||
        out->num_interfaces > limits->num_interfaces || out->num_interfaces > DR_MAX_INTERFACES)
        return DR_ERR_CAPABILITIES_CHANGED;
    aud_bool has_ext = dr_get_u16(msg->data) >= 0x2600;
    size_t size = 18u + 2u * (size_t)out->num_interfaces + 2u * (size_t)out->num_slots + (has_ext ? 2u : 0u);
    if (size > room)
        return AUD_ERR_INVALIDDATA;
    for (uint16_t i = 0; i < out->num_interfaces; i++)
        read_address(msg, dr_get_u16(rec + 18 + 2 * i), heap_lower, &out->addresses[i]);
    out->slot_offsets = rec + 18 + 2 * out->num_interfaces;
    /* A slot record must lie wholly in the heap; one that does not is
     * a malformed message, not an empty slot. */
    for (uint16_t s = 0; check_slots && s < out->num_slots; s++)
    {
        uint16_t offset = dr_get_u16(out->slot_offsets + 2 * s);
        if (offset && out->slot_size &&
            !dgcp_offset_resolve_sized(msg, offset, heap_lower, 0, 1, out->slot_size, NULL))
            return AUD_ERR_INVALIDDATA;
    }
    if (has_ext)
    {
        uint16_t ext_room = 0;
        const uint8_t *ext = dgcp_offset_resolve_sized(msg, dr_get_u16(out->slot_offsets + 2 * out->num_slots),
                                                       heap_lower, 0, 1, 12, &ext_room);
        /* When the version has an extension offset, kind is 1 unless the extension says otherwise;
           older versions leave it 0. */
        out->kind = 1;
        if (ext)
        {
            out->ext_value0 = dr_get_u16(ext);
            out->ext_interface_bits = dr_get_u16(ext + 2);
            out->ext_value8 = dr_get_u32(ext + 8);
            if (ext[4] >= 8 && ext_room >= 14)
            {
                uint16_t kind = dr_get_u16(ext + 12);
                /* 3 becomes 2, 0 and 1 become 1, and 2 or anything above 3 becomes 0. */
                out->kind = kind == 3 ? 2 : (kind > 1 ? 0 : 1);
            }
        }
    }
    return AUD_SUCCESS;
}

aud_error dr_rxflow_body_decode(const dr_message *msg, uint16_t index, uint16_t heap_lower, const dr_limits *limits,
                                dr_rxflow_body *out)
{
    return rxflow_decode(msg, index, heap_lower, limits, true, out);
}

/* For a record that dr_rxflow_body_decode has already accepted in this message: it skips the walk
   over the slots. The slot functions resolve the offset again themselves, so they still find
   nothing in a slot outside the heap. */
aud_error dr_rxflow_body_decode_again(const dr_message *msg, uint16_t index, uint16_t heap_lower,
                                      const dr_limits *limits, dr_rxflow_body *out)
{
    return rxflow_decode(msg, index, heap_lower, limits, false, out);
}

const uint8_t *dr_rxflow_body_slot_words(const dr_rxflow_body *flow, uint16_t slot, const dr_limits *limits,
                                         uint16_t *words)
{
    *words = 0;
    if (slot >= flow->num_slots)
        return NULL;
    const uint16_t offset = dr_get_u16(flow->slot_offsets + 2 * slot);
    const uint8_t *bits =
        flow->slot_size ? dgcp_offset_resolve_sized(flow->msg, offset, flow->heap_lower, 0, 1, flow->slot_size, NULL)
                        : NULL;
    if (!bits)
        return NULL;
    /* Words past the last channel name no channel. */
    const uint16_t needed = (uint16_t)(((uint32_t)limits->num_rxchannels + 15u) / 16u);
    /* With 20 channels needed is 35 / 16 = 2, so a slot record of 8 bytes, which holds 4 words,
       gives 2. */
    const uint16_t held = (uint16_t)(flow->slot_size / 2u);
    *words = held < needed ? held : needed;
    return bits;
}

aud_bool dr_rxflow_body_slot_has(const dr_rxflow_body *flow, uint16_t slot, uint16_t channel, const dr_limits *limits)
{
    if (slot >= flow->num_slots || channel < 1 || channel > limits->num_rxchannels || !flow->slot_size)
        return false;
    uint16_t offset = dr_get_u16(flow->slot_offsets + 2 * slot);
    const uint8_t *bits = dgcp_offset_resolve_sized(flow->msg, offset, flow->heap_lower, 0, 1, flow->slot_size, NULL);
    if (!bits)
        return false;
    /* Channel 20 is bit 3 of word 1: 19 / 16 = 1 and 19 % 16 = 3. */
    unsigned word = (channel - 1u) / 16u;
    /* A short slot record covers fewer channels: 2 bytes reach only as far as channel 16. */
    if (2u * word + 2u > flow->slot_size)
        return false;
    return (dr_get_u16(bits + 2 * word) >> ((channel - 1u) % 16u)) & 1u;
}
