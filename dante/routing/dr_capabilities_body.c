/*
 * Decodes the capabilities response, whose fields sit at fixed offsets and grow in number with the
 * version, and looks up single properties in the item list of a properties response. Both property
 * readers share one search and differ in the item's second field: one takes it as the value, the
 * other as the offset of a 4-byte value.
 */
#include "dr_bodies.h"

#include <string.h>

aud_error dr_capabilities_body_decode(const dr_message *msg, uint16_t version, dr_capabilities_body *out)
{
    memset(out, 0, sizeof *out);
    /* Each length is the end of the last field read for that version: 20 + 2 = 22, then 30 + 2 =
       32, 32 + 4 = 36 and 38 + 2 = 40. */
    size_t needed = 22;
    if (version >= 0x2600)
        needed = 32;
    if (version >= 0x2703)
        needed = 36;
    if (version >= 0x2711)
        needed = 40;
    if (msg->length < needed)
        return AUD_ERR_INVALIDDATA;
    const uint8_t *m = msg->data;
    out->flags = dr_get_u16(m + 10);
    out->limits.num_txchannels = dr_get_u16(m + 12);
    out->limits.num_rxchannels = dr_get_u16(m + 14);
    out->limits.max_txflow_slots = dr_get_u16(m + 18);
    out->limits.max_rxflow_slots = dr_get_u16(m + 20);
    out->limits.num_interfaces = 1;
    if (version >= 0x2600)
    {
        out->limits.max_txflows = dr_get_u16(m + 22);
        out->limits.max_rxflows = dr_get_u16(m + 24);
        out->limits.num_txlabels = dr_get_u16(m + 26);
        out->limits.num_interfaces = dr_get_u16(m + 30);
    }
    if (version >= 0x2703)
        out->features = dr_get_u32(m + 32);
    if (version >= 0x2711)
    {
        out->num_rxflow_status = dr_get_u16(m + 36);
        out->rxflow_array_mask = dr_get_u16(m + 38);
    }
    /* Per-interface tables are sized by this count: more interfaces than a
     * flow record can carry is a device we cannot describe. */
    if (out->limits.num_interfaces > DR_MAX_INTERFACES)
        return DR_ERR_CAPABILITIES_CHANGED;
    return AUD_SUCCESS;
}

/* Returns the first match, so later repeats of a property are ignored. NULL covers both an absent
   property and an item list that does not fit the message. */
static const uint8_t *property_item(const dr_message *msg, uint16_t property)
{
    uint16_t count = 0;
    if (dr_message_items(msg, 4, &count, NULL) != AUD_SUCCESS)
        return NULL;
    for (uint16_t i = 0; i < count; i++)
    {
        const uint8_t *item = dr_message_item(msg, 4, i);
        if (dr_get_u16(item) == property)
            return item;
    }
    return NULL;
}

aud_error dr_property_body_u16(const dr_message *msg, uint16_t property, uint16_t *value)
{
    const uint8_t *item = property_item(msg, property);
    if (!item)
        return AUD_ERR_NOTFOUND;
    *value = dr_get_u16(item + 2);
    return AUD_SUCCESS;
}

aud_error dr_property_body_u32(const dr_message *msg, uint16_t property, uint32_t *value)
{
    const uint8_t *item = property_item(msg, property);
    uint16_t count = 0, lower = 0;
    /* The items are checked again here to get the heap's lower bound, which the search does not
       hand out. */
    if (!item || dr_message_items(msg, 4, &count, &lower) != AUD_SUCCESS)
        return AUD_ERR_NOTFOUND;
    const uint8_t *p = dgcp_offset_resolve_sized(msg, dr_get_u16(item + 2), lower, 0, 1, 4, NULL);
    if (!p)
        return AUD_ERR_NOTFOUND;
    *value = dr_get_u32(p);
    return AUD_SUCCESS;
}
