#include "dr_device_steps.h"

#include "aud_string.h"

#include <stdlib.h>
#include <string.h>

static void *find_flow(const dr_flow_list *list, uint16_t id, size_t id_offset)
{
    for (size_t i = 0; i < list->count; i++)
    {
        uint16_t record_id;
        memcpy(&record_id, (const uint8_t *)list->records[i] + id_offset, sizeof record_id);
        if (record_id == id)
            return list->records[i];
    }
    return NULL;
}

/* A new zeroed record at the end of the table; NULL when out of memory. */
static void *add_flow(dr_flow_list *list, size_t size)
{
    if (list->count == list->capacity)
    {
        const size_t capacity = list->capacity ? list->capacity * 2 : 8;
        void **records = realloc(list->records, capacity * sizeof *records);
        if (!records)
            return NULL;
        list->records = records;
        list->capacity = capacity;
    }
    void *record = calloc(1, size);
    if (record)
        list->records[list->count++] = record;
    return record;
}

void dr_device_rxflows_reset(dr_device *device)
{
    for (size_t i = 0; device->rxchannels && i < device->caps.limits.num_rxchannels; i++)
        if (device->rxchannels[i].flow_id)
            device->rxchannels[i].pending = true;
    dr_device_flows_clear(device, DR_FLOW_KIND_RX);
}

static aud_bool flow_items(dr_device *device, dr_request *request, const dr_message *msg, uint16_t *count,
                           uint16_t *lower, uint32_t change)
{
    if (dr_message_items(msg, DR_FLOW_ITEM_SIZE, count, lower) == AUD_SUCCESS)
        return true;
    dr_device_report(device, change);
    dr_devices_complete_request(device->engine, request, AUD_ERR_INVALIDDATA);
    return false;
}

/* After a page: the next one from the highest id plus one, or the end. */
static void flows_page_done(dr_device *device, dr_request *request, const dr_header *header, uint16_t opcode,
                            uint16_t highest, dr_device_component component, uint32_t change)
{
    if (dr_result_is_more(header->result))
    {
        /* Without an id to go on from, the next page would be this one. */
        const aud_error result = (highest && highest < 0xFFFFu)
                                     ? dr_device_send_range(device, request, opcode, (uint16_t)(highest + 1))
                                     : AUD_ERR_INVALIDDATA;
        if (result != AUD_SUCCESS)
        {
            dr_device_report(device, change);
            dr_devices_complete_request(device->engine, request, result);
        }
        return;
    }
    if (component == DR_DEVICE_COMPONENT_RXFLOWS)
    {
        aud_bool lost = false;
        for (size_t i = 0; device->rxchannels && i < device->caps.limits.num_rxchannels; i++)
        {
            dr_rxchannel *ch = &device->rxchannels[i];
            if (!ch->pending)
                continue;
            ch->pending = false;
            ch->flow_id = 0;
            ch->flow_slot = 0;
            lost = true;
        }
        if (lost)
            dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
    }
    dr_device_clear_stale(device, component);
    dr_device_report(device, change);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}

void dr_device_txflows_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!flow_items(device, request, msg, &count, &lower, DR_DEVICE_CHANGE_TXFLOWS))
        return;
    uint16_t highest = 0;
    for (uint16_t i = 0; i < count; i++)
    {
        dr_txflow_body body;
        const aud_error result = dr_txflow_body_decode(msg, i, lower, &device->caps.limits, &body);
        if (result == DR_ERR_CAPABILITIES_CHANGED)
        {
            dr_device_report(device, DR_DEVICE_CHANGE_TXFLOWS);
            dr_device_fail(device, request, result, "TxFlowQuery: Invalid ID");
            return;
        }
        if (result != AUD_SUCCESS)
        {
            dr_device_report(device, DR_DEVICE_CHANGE_TXFLOWS);
            dr_devices_complete_request(device->engine, request, result);
            return;
        }
        if (body.id > highest)
            highest = body.id;
        dr_txflow *flow = find_flow(&device->txflows, body.id, offsetof(dr_txflow, id));
        uint16_t *slots = body.num_slots ? calloc(body.num_slots, sizeof *slots) : NULL;
        if (!flow && (body.num_slots == 0 || slots))
            flow = add_flow(&device->txflows, sizeof *flow);
        if (!flow || (body.num_slots && !slots))
        {
            free(slots);
            dr_device_report(device, DR_DEVICE_CHANGE_TXFLOWS);
            dr_device_fail(device, request, AUD_ERR_NOMEMORY, "AddTxFlow: No Memory");
            return;
        }
        for (uint16_t s = 0; s < body.num_slots; s++)
            slots[s] = dr_txflow_body_slot(&body, s, &device->caps.limits);
        free(flow->channels);
        flow->channels = slots;
        flow->num_slots = body.num_slots;
        flow->id = body.id;
        flow->flags = body.flags;
        flow->value4 = body.value4;
        flow->value10 = body.value10;
        aud_strlcpy(flow->name, body.name, sizeof flow->name);
        flow->num_addresses = body.num_addresses;
        memcpy(flow->addresses, body.addresses, sizeof flow->addresses);
    }
    flows_page_done(device, request, header, DR_OP_TXFLOWS, highest, DR_DEVICE_COMPONENT_TXFLOWS,
                    DR_DEVICE_CHANGE_TXFLOWS);
}

/* One bit per even offset of a datagram. */
typedef struct offset_set
{
    uint32_t bits[(DR_MESSAGE_MAX / 2u + 32u) / 32u];
} offset_set;

/* Whether offset was in the set; it is from now on. */
static aud_bool offset_set_add(offset_set *set, uint16_t offset)
{
    const unsigned at = offset / 2u;
    const uint32_t bit = 1u << (at % 32u);
    uint32_t *word = &set->bits[at / 32u];
    const aud_bool had = (*word & bit) != 0;
    *word |= bit;
    return had;
}

/* Tells the channels of one flow's slots their flow and slot; whether any of
 * them changed. A channel carried by several slots keeps the last of them,
 * so a slot record that several slots share is read once, for its last slot;
 * and only the words the record holds are read. A record thus costs what
 * its bytes can describe, whatever channel count the device claims. */
static aud_bool map_slot_channels(dr_device *device, const dr_rxflow_body *body)
{
    const dr_limits *limits = &device->caps.limits;
    /* The slot offsets lie in the datagram, so there are fewer of them than
     * it has bytes. */
    uint16_t last_use[DR_MESSAGE_MAX / 2u];
    uint16_t uses = 0;
    offset_set seen;
    memset(&seen, 0, sizeof seen);
    for (uint16_t s = body->num_slots; s-- > 0;)
    {
        const uint16_t offset = dr_get_u16(body->slot_offsets + 2u * s);
        if (offset >= DR_MESSAGE_MAX || offset_set_add(&seen, offset) || uses == DR_MESSAGE_MAX / 2u)
            continue;
        last_use[uses++] = s;
    }
    aud_bool changed = false;
    while (uses-- > 0)
    {
        const uint16_t s = last_use[uses];
        uint16_t words = 0;
        const uint8_t *bits = dr_rxflow_body_slot_words(body, s, limits, &words);
        for (uint32_t w = 0; bits && w < words; w++)
        {
            uint32_t v = dr_get_u16(bits + 2u * w);
            while (v)
            {
                const uint32_t b = (uint32_t)__builtin_ctz(v);
                v &= v - 1u;
                const uint32_t c = 16u * w + b + 1u;
                if (c > limits->num_rxchannels)
                    break;
                dr_rxchannel *ch = &device->rxchannels[c - 1u];
                ch->pending = false;
                if (ch->flow_id != body->id || ch->flow_slot != s + 1u)
                {
                    ch->flow_id = body->id;
                    ch->flow_slot = (uint16_t)(s + 1u);
                    changed = true;
                }
            }
        }
    }
    return changed;
}

/* The channel side of the first n items of a page, once their flows are
 * stored. A channel keeps the flow of the last item that carries it; items
 * that point at one record leave the same marks, so each record is mapped
 * once, in the order of its last item. */
static aud_bool map_page_channels(dr_device *device, const dr_message *msg, uint16_t lower, uint16_t n)
{
    if (!device->rxchannels)
        return false;
    uint8_t last_item[256];
    uint16_t records = 0;
    offset_set seen;
    memset(&seen, 0, sizeof seen);
    for (uint16_t i = n; i-- > 0 && records < 256u;)
    {
        const uint16_t offset = dr_get_u16(dr_message_item(msg, DR_FLOW_ITEM_SIZE, i));
        if (offset < DR_MESSAGE_MAX && !offset_set_add(&seen, offset))
            last_item[records++] = (uint8_t)i;
    }
    aud_bool changed = false;
    while (records-- > 0)
    {
        dr_rxflow_body body;
        if (dr_rxflow_body_decode_again(msg, last_item[records], lower, &device->caps.limits, &body) == AUD_SUCCESS)
            changed |= map_slot_channels(device, &body);
    }
    return changed;
}

void dr_device_rxflows_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!flow_items(device, request, msg, &count, &lower, DR_DEVICE_CHANGE_RXFLOWS))
        return;
    const dr_limits *limits = &device->caps.limits;
    uint16_t highest = 0;
    /* Records already checked in this page: an item pointing at one again
     * costs no second walk of its slots. */
    offset_set checked;
    memset(&checked, 0, sizeof checked);
    for (uint16_t i = 0; i < count; i++)
    {
        const uint16_t offset = dr_get_u16(dr_message_item(msg, DR_FLOW_ITEM_SIZE, i));
        const aud_bool again = offset < DR_MESSAGE_MAX && offset_set_add(&checked, offset);
        dr_rxflow_body body;
        const aud_error result = again ? dr_rxflow_body_decode_again(msg, i, lower, limits, &body)
                                       : dr_rxflow_body_decode(msg, i, lower, limits, &body);
        if (result != AUD_SUCCESS)
        {
            if (map_page_channels(device, msg, lower, i))
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_device_report(device, DR_DEVICE_CHANGE_RXFLOWS);
            if (result == DR_ERR_CAPABILITIES_CHANGED)
                dr_device_fail(device, request, result, "RxFlowQuery: Invalid ID");
            else
                dr_devices_complete_request(device->engine, request, result);
            return;
        }
        if (body.id > highest)
            highest = body.id;
        dr_rxflow *flow = find_flow(&device->rxflows, body.id, offsetof(dr_rxflow, id));
        if (!flow)
            flow = add_flow(&device->rxflows, sizeof *flow);
        if (!flow)
        {
            if (map_page_channels(device, msg, lower, i))
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_device_report(device, DR_DEVICE_CHANGE_RXFLOWS);
            dr_device_fail(device, request, AUD_ERR_NOMEMORY, "AddRxFlow: Allocating Memory For Flow");
            return;
        }
        memset(flow, 0, sizeof *flow);
        flow->id = body.id;
        flow->flags = body.flags;
        flow->flag_bits = body.flag_bits;
        memcpy(flow->default_pair, body.default_pair, sizeof flow->default_pair);
        flow->value4 = body.value4;
        flow->value10 = body.value10;
        flow->num_interfaces = body.num_interfaces;
        memcpy(flow->addresses, body.addresses, sizeof flow->addresses);
        flow->num_slots = body.num_slots;
        flow->kind = body.kind;
        flow->ext_value0 = body.ext_value0;
        flow->ext_interface_bits = body.ext_interface_bits;
        flow->ext_value8 = body.ext_value8;
    }
    if (map_page_channels(device, msg, lower, count))
        dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
    flows_page_done(device, request, header, DR_OP_RXFLOWS, highest, DR_DEVICE_COMPONENT_RXFLOWS,
                    DR_DEVICE_CHANGE_RXFLOWS);
}
