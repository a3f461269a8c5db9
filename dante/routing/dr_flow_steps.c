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

void dr_device_rxflows_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header)
{
    uint16_t count = 0, lower = 0;
    if (!flow_items(device, request, msg, &count, &lower, DR_DEVICE_CHANGE_RXFLOWS))
        return;
    const dr_limits *limits = &device->caps.limits;
    uint16_t highest = 0;
    aud_bool channels_changed = false;
    for (uint16_t i = 0; i < count; i++)
    {
        dr_rxflow_body body;
        const aud_error result = dr_rxflow_body_decode(msg, i, lower, limits, &body);
        if (result == DR_ERR_CAPABILITIES_CHANGED)
        {
            if (channels_changed)
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_device_report(device, DR_DEVICE_CHANGE_RXFLOWS);
            dr_device_fail(device, request, result, "RxFlowQuery: Invalid ID");
            return;
        }
        if (result != AUD_SUCCESS)
        {
            if (channels_changed)
                dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
            dr_device_report(device, DR_DEVICE_CHANGE_RXFLOWS);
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
        /* Each channel a slot carries learns its flow and slot. */
        for (uint16_t s = 0; device->rxchannels && s < body.num_slots; s++)
            for (uint16_t c = 1; c <= limits->num_rxchannels; c++)
            {
                if (!dr_rxflow_body_slot_has(&body, s, c, limits))
                    continue;
                dr_rxchannel *ch = &device->rxchannels[c - 1];
                ch->pending = false;
                if (ch->flow_id != body.id || ch->flow_slot != s + 1u)
                {
                    ch->flow_id = body.id;
                    ch->flow_slot = (uint16_t)(s + 1);
                    channels_changed = true;
                }
            }
    }
    if (channels_changed)
        dr_device_report(device, DR_DEVICE_CHANGE_RXCHANNELS);
    flows_page_done(device, request, header, DR_OP_RXFLOWS, highest, DR_DEVICE_COMPONENT_RXFLOWS,
                    DR_DEVICE_CHANGE_RXFLOWS);
}
