/*
 * Reads a device's channel and label lists page by page and merges them into its tables. A list
 * response goes to its step, which decodes the items, stores what differs and clears the stale
 * mark of entries that arrived; entries still stale decide what the next page asks for. Transmit
 * channels may need a second query for their values. Changes are reported at most once per
 * response, before the same request is sent again, completed or passed to dr_device_fail. The
 * tables must be as large as the limits in the device's capabilities say.
 */
#include "dr_device_steps.h"

#include "aud_string.h"

#include <stdio.h>
#include <string.h>

/* Asks for the list from first onward, building the packet inside the request. The steps below
   complete the request themselves when this returns an error. */
aud_error dr_device_send_range(dr_device *device, dr_request *request, uint16_t opcode, uint16_t first)
{
    dr_packet *packet = dr_request_table_get_packet(&device->engine->requests, request);
    if (!packet)
        return AUD_ERR_INVALIDPARAMETER;
    dr_packet_init(packet, device->arcp_version, opcode);
    aud_error result = dr_packet_begin_body(packet, 0);
    if (result == AUD_SUCCESS)
        result = dr_packet_add_range(packet, first, 0);
    return result == AUD_SUCCESS ? dr_devices_send(device->engine, request, packet, device) : result;
}

/* Returns a 1-based channel id, ready for use as the start of the next page; 0 means that nothing
   is stale or there is no table. */
uint16_t dr_device_first_stale_txchannel(const dr_device *device)
{
    for (size_t i = 0; device->txchannels && i < device->caps.limits.num_txchannels; i++)
        if (device->txchannels[i].stale)
            return (uint16_t)(i + 1);
    return 0;
}

uint16_t dr_device_first_stale_rxchannel(const dr_device *device)
{
    for (size_t i = 0; device->rxchannels && i < device->caps.limits.num_rxchannels; i++)
        if (device->rxchannels[i].stale)
            return (uint16_t)(i + 1);
    return 0;
}

uint16_t dr_device_first_stale_label(const dr_device *device)
{
    for (size_t i = 0; device->txlabels && i < device->caps.limits.num_txlabels; i++)
        if (device->txlabels[i].stale)
            return (uint16_t)(i + 1);
    return 0;
}

/* PCM widths below 65 bits as a mask of byte counts, the other encodings as
 * an ascending list of at most eight. */
static void merge_encodings(const dr_encodings_body *body, dr_encodings *out)
{
    /* Clears padding and unused list entries as well, because store_encodings compares whole
       records byte by byte and would otherwise see changes where there are none. */
    memset(out, 0, sizeof *out);
    if (!body->present)
        return;
    out->sample_rate = body->sample_rate;
    for (uint8_t i = 0; i < body->count; i++)
    {
        const uint16_t e = dr_encodings_body_get(body, i);
        if (e >= 1 && e < 65)
        {
            /* Rounds the width up to whole bytes: 24 gives 31 / 8 - 1 = 2 and sets 0x4, as does
               20, while 16 sets 0x2. */
            out->pcm_mask |= (uint16_t)(1u << ((e + 7u) / 8u - 1u));
            if (!out->pcm_default)
                out->pcm_default = e;
            continue;
        }
        size_t at = 0;
        while (at < out->num_other && out->other[at] < e)
            at++;
        /* Duplicates are dropped, and once the list is full so is any further encoding, even one
           smaller than those held. This keeps the memmove below inside the array. */
        if ((at < out->num_other && out->other[at] == e) || out->num_other >= DR_MAX_ENCODINGS)
            continue;
        memmove(out->other + at + 1, out->other + at, (out->num_other - at) * sizeof out->other[0]);
        out->other[at] = e;
        out->num_other++;
    }
}

/* Needs a local named changed, which it sets only when the value differs. The value may be
   evaluated twice, so it must have no side effects; the do-while lets the macro follow an if
   without braces. */
#define STORE(field, value)                                                                                          \
    do                                                                                                               \
    {                                                                                                                \
        if ((field) != (value))                                                                                      \
        {                                                                                                            \
            (field) = (value);                                                                                       \
            changed = true;                                                                                          \
        }                                                                                                            \
    } while (0)

static aud_bool store_text(char *field, size_t size, const char *value)
{
    if (strcmp(field, value) == 0)
        return false;
    aud_strlcpy(field, value, size);
    return true;
}

static aud_bool store_encodings(dr_encodings *field, const dr_encodings *value)
{
    if (memcmp(field, value, sizeof *field) == 0)
        return false;
    *field = *value;
    return true;
}

/* A response whose items cannot all lie in it ends the request; the device
 * keeps its state, since nothing in the response was taken. */
static aud_bool items_or_complete(dr_device *device, dr_request *request, const dr_message *msg, size_t item_size,
                                  uint16_t *count, uint16_t *lower)
{
    /* After a false return the request is already completed, so the caller must leave it alone and
       return. */
    if (dr_message_items(msg, item_size, count, lower) == AUD_SUCCESS)
        return true;
    dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDDATA);
    return false;
}

void dr_device_txchannels_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!device->txchannels || !items_or_complete(device, request, msg, DR_TXCHANNEL_ITEM_SIZE, &count, &lower))
    {
        /* Only the missing table still needs completing here; items_or_complete has done it in the
           other case. */
        if (!device->txchannels)
            dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDSTATE);
        return;
    }
    aud_bool changed = false;
    for (uint16_t i = 0; i < count; i++)
    {
        dr_txchannel_body body;
        const aud_error result = dr_txchannel_body_decode(msg, i, lower, &device->caps.limits, &body);
        /* An id beyond the limits means that the known capabilities no longer fit the device, so
           the device fails and not just the request. Earlier items are already stored, hence the
           report first. */
        if (result == DR_ERR_CAPABILITIES_CHANGED)
        {
            if (changed)
                dr_device_report(device, DR_DEVICE_CHANGE_TXCHANNELS);
            dr_device_fail(device, request, result, "TxChannelQuery: invalid ID");
            return;
        }
        if (result != AUD_SUCCESS)
        {
            if (changed)
                dr_device_report(device, DR_DEVICE_CHANGE_TXCHANNELS);
            dr_devices_complete_request(device->engine, request, result);
            return;
        }
        dr_txchannel *ch = &device->txchannels[body.id - 1];
        ch->stale = 0;
        STORE(ch->flag_value, body.flag_value);
        /* The call stands on the right of |=, so it runs even when changed is already true; with
           || it would be skipped. */
        changed |= store_text(ch->name, sizeof ch->name, body.name);
        dr_encodings enc;
        merge_encodings(&body.encodings, &enc);
        changed |= store_encodings(&ch->encodings, &enc);
        /* With flag 0x100 the old value is left for dr_device_txchannel_values_step to replace;
           without it the channel has none. */
        if (!(body.flags & 0x100u))
            STORE(ch->value, (uint16_t)DR_VALUE_NONE);
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_TXCHANNELS);
    /* From here the step asks for the next page, or for the values if capability flag 0x200 is
       set, or finishes. A page that claims more when nothing is stale counts as the last. */
    const uint16_t next = dr_device_first_stale_txchannel(device);
    aud_error result = AUD_SUCCESS;
    if (dr_result_is_more(header->result) && next)
        /* An empty page that says more follows would be asked for again
         * and again. */
        result = count ? dr_device_send_range(device, request, DR_OP_TXCHANNELS, next) : AUD_ERR_INVALIDDATA;
    else if (device->caps.flags & 0x200u)
        result = dr_device_send_range(device, request, DR_OP_TXCHANNEL_VALUES, 1);
    else
    {
        dr_device_clear_stale(device, DR_DEVICE_COMPONENT_TXCHANNELS);
        dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
        return;
    }
    /* After a successful send the request stays open for the next response. */
    if (result != AUD_SUCCESS)
        dr_devices_complete_request(device->engine, request, result);
}

/* Finishes the transmit channel read. Each 6-byte item gives a first id, a last id and one value
   for that range; a single response is taken as the whole answer. */
void dr_device_txchannel_values_step(dr_device *device, dr_request *request, const dr_message *msg)
{
    uint16_t count = 0, lower = 0;
    if (!items_or_complete(device, request, msg, 6, &count, &lower))
        return;
    const uint16_t n = device->txchannels ? device->caps.limits.num_txchannels : 0;
    aud_bool changed = false;
    for (uint16_t i = 0; i < count; i++)
    {
        const uint8_t *item = dr_message_item(msg, 6, i);
        const uint16_t last = dr_get_u16(item + 2);
        uint16_t first = dr_get_u16(item);
        /* A first id of 0 marks a single channel, named by the last id. */
        if (first == 0)
            first = last;
        if (first == 0 || first > n)
            continue;
        /* The end is cut to the table: with 64 channels, 60 to 70 stores 60 to 64. The 32-bit
           counter lets the loop end even at 65535, where a 16-bit one would wrap to 0. */
        const uint16_t end = last > n ? n : last;
        for (uint32_t id = first; id <= end; id++)
            STORE(device->txchannels[id - 1].value, dr_get_u16(item + 4));
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_TXCHANNELS);
    dr_device_clear_stale(device, DR_DEVICE_COMPONENT_TXCHANNELS);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}

/* Works like the transmit step, except that the value comes with the item itself, so no second
   query follows the last page. */
void dr_device_rxchannels_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!device->rxchannels)
    {
        dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDSTATE);
        return;
    }
    if (!items_or_complete(device, request, msg, DR_RXCHANNEL_ITEM_SIZE, &count, &lower))
        return;
    aud_bool changed = false;
    for (uint16_t i = 0; i < count; i++)
    {
        dr_rxchannel_body body;
        const aud_error result = dr_rxchannel_body_decode(msg, i, lower, &device->caps.limits, &body);
        if (result == DR_ERR_CAPABILITIES_CHANGED)
        {
            if (changed)
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_device_fail(device, request, result, "RxChannelQuery: invalid ID");
            return;
        }
        if (result != AUD_SUCCESS)
        {
            if (changed)
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_devices_complete_request(device->engine, request, result);
            return;
        }
        dr_rxchannel *ch = &device->rxchannels[body.id - 1];
        ch->stale = 0;
        changed |= store_text(ch->name, sizeof ch->name, body.name);
        STORE(ch->mode, body.mode);
        STORE(ch->self_subscribe, body.self_subscribe);
        STORE(ch->value, body.value);
        STORE(ch->status, body.status);
        STORE(ch->interface_mask, body.interface_mask);
        STORE(ch->interface_bits, body.interface_bits);
        dr_encodings enc;
        merge_encodings(&body.encodings, &enc);
        changed |= store_encodings(&ch->encodings, &enc);
        /* Stays empty for an unsubscribed channel; the decoder has left both names empty too, so
           the stores below wipe an earlier subscription. A subscribed one reads like Left@Mixer. */
        char text[sizeof ch->subscription] = "";
        if (body.subscribed)
            snprintf(text, sizeof text, "%s@%s", body.sub_channel, body.sub_device);
        changed |= store_text(ch->sub_channel, sizeof ch->sub_channel, body.sub_channel);
        changed |= store_text(ch->sub_device, sizeof ch->sub_device, body.sub_device);
        changed |= store_text(ch->subscription, sizeof ch->subscription, text);
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
    const uint16_t next = dr_device_first_stale_rxchannel(device);
    if (dr_result_is_more(header->result) && next)
    {
        const aud_error result =
            count ? dr_device_send_range(device, request, DR_OP_RXCHANNELS, next) : AUD_ERR_INVALIDDATA;
        if (result != AUD_SUCCESS)
            dr_devices_complete_request(device->engine, request, result);
        return;
    }
    dr_device_clear_stale(device, DR_DEVICE_COMPONENT_RXCHANNELS);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}

/* Lists the stale slots one by one, where the channel queries give only a start. The packet stays
   in the request, where dr_device_txlabels_step looks up what was asked. The label table must
   exist if the slot count is not 0. */
aud_error dr_device_send_labels(dr_device *device, dr_request *request)
{
    dr_packet *packet = dr_request_table_get_packet(&device->engine->requests, request);
    if (!packet)
        return AUD_ERR_INVALIDPARAMETER;
    dr_packet_init(packet, device->arcp_version, DR_OP_TXLABELS);
    aud_error result = dr_packet_begin_body(packet, 0);
    for (size_t i = 0; result == AUD_SUCCESS && i < device->caps.limits.num_txlabels; i++)
        if (device->txlabels[i].stale)
        {
            /* As many stale slots as the request has room for. */
            if (dr_packet_add_id(packet, (uint16_t)(i + 1)) != AUD_SUCCESS)
                break;
        }
    /* A full packet is no error: result is still AUD_SUCCESS after the break, and the slots that
       did not fit stay stale. */
    return result == AUD_SUCCESS ? dr_devices_send(device->engine, request, packet, device) : result;
}

/* Whether a label slot was asked for in the request this response answers. */
static aud_bool label_requested(const dr_packet *packet, uint16_t slot)
{
    /* Byte 11 holds the number of ranges. Each is 4 bytes, first and last slot, and a first of 0
       means just the last one: 0 and 5 cover slot 5, 3 and 5 cover 3 to 5. */
    const uint16_t n = packet->message[11];
    for (uint16_t i = 0; i < n; i++)
    {
        const uint8_t *range = packet->message + DR_ITEMS_OFFSET + 4u * i;
        const uint16_t second = dr_get_u16(range + 2);
        const uint16_t first = dr_get_u16(range) ? dr_get_u16(range) : second;
        if (slot >= first && slot <= second)
            return true;
    }
    return false;
}

/* Merges a page of labels in two passes. The first stores the slots the response names; the second
   blanks those asked for but not named, since absence is read as an empty slot. */
void dr_device_txlabels_step(dr_device *device, dr_request *request, const dr_message *msg,
                             const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!device->txlabels)
    {
        dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDSTATE);
        return;
    }
    if (!items_or_complete(device, request, msg, DR_TXLABEL_ITEM_SIZE, &count, &lower))
        return;
    const dr_packet *asked = &request->packet;
    const uint16_t nlabels = device->caps.limits.num_txlabels;
    const aud_bool more = dr_result_is_more(header->result);
    /* The highest slot that a decodable item names, asked for or not; it marks how far a page
       reaches. */
    uint16_t highest = 0;
    /* The slots the response names, then the asked ones it leaves out. */
    aud_bool changed = false;
    for (uint16_t i = 0; i < count; i++)
    {
        dr_txlabel_body body;
        const aud_error result = dr_txlabel_body_decode(msg, i, lower, &device->caps.limits, &body);
        if (result == DR_ERR_CAPABILITIES_CHANGED)
        {
            if (changed)
                dr_device_report(device, DR_DEVICE_CHANGE_TXLABELS);
            dr_device_fail(device, request, result,
                           i == 0 ? "TxLabelQuery: invalid ID in response" : "TxChannelQuery: invalid ID in request");
            return;
        }
        /* A malformed text skips only this item, unlike in the channel steps. The slot stays
           stale, so the second pass may blank it. */
        if (result != AUD_SUCCESS)
            continue;
        if (body.slot > highest)
            highest = body.slot;
        dr_txlabel *label = &device->txlabels[body.slot - 1];
        if (!label_requested(asked, body.slot))
            continue;
        label->stale = 0;
        STORE(label->channel, body.channel);
        changed |= store_text(label->text, sizeof label->text, body.text);
    }
    /* Walked by the ranges asked for, which never overlap: each slot is
     * looked at once, however many ranges the request had. */
    const uint16_t nranges = asked->message[11];
    for (uint16_t r = 0; r < nranges; r++)
    {
        const uint8_t *range = asked->message + DR_ITEMS_OFFSET + 4u * r;
        const uint32_t second = dr_get_u16(range + 2);
        const uint32_t first = dr_get_u16(range) ? dr_get_u16(range) : second;
        /* A page that says more follows leaves the slots after its last
         * one for the next page. */
        uint32_t last = second < nlabels ? second : nlabels;
        /* Say slots 1 to 8 were asked for and the page names 2 and 5. If more follows, 1, 3 and 4
           are blanked and 6 to 8 stay stale; on a last page 6 to 8 are blanked too. */
        if (more && last > highest)
            last = highest;
        for (uint32_t slot = first ? first : 1u; slot <= last; slot++)
        {
            dr_txlabel *label = &device->txlabels[slot - 1];
            /* Slots the first pass stored are no longer stale and keep their label. */
            if (!label->stale)
                continue;
            label->stale = 0;
            STORE(label->channel, (uint16_t)0);
            changed |= store_text(label->text, sizeof label->text, "");
        }
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_TXLABELS);
    if (more && dr_device_first_stale_label(device))
    {
        /* With no items highest is 0 and no slot was cleared, so the next request would be the
           same again. */
        if (!count)
        {
            dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDDATA);
            return;
        }
        const aud_error result = dr_device_send_labels(device, request);
        if (result != AUD_SUCCESS)
            dr_devices_complete_request(device->engine, request, result);
        return;
    }
    dr_device_clear_stale(device, DR_DEVICE_COMPONENT_TXLABELS);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}
