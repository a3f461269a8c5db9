/*
 * Tracks which parts of a device are out of date and refreshes them on request, and stores the
 * property values that come back. Marking sets a flag per component and, if deep, per list entry.
 * dr_device_update_component asks component_due whether anything is needed, then allocates a
 * request and sends the first query through start_component. For properties the answer arrives in
 * dr_device_properties_step, and on newer protocol versions a second query follows on the same
 * request before the stale flag is cleared.
 */
#include "dr_device_steps.h"

#include <string.h>

/* Asked in this order by the properties update. */
static const uint16_t kPropertyIds[] = {0x0201, 0x8204, 0x8205, 0x0210, 0x0211, 0x8301, 0x8302, 0x8306,
                                        0x0310, 0x0311, 0x0303, 0x8021, 0x00F0, 0x8060, 0x0022};

/* Labels and flows depend on the channel count of their direction, so a device with no transmit
   channels has none of the three transmit components. The default case also keeps values outside
   the enum from being used as an index into stale. */
static aud_bool component_exists(const dr_device *device, dr_device_component component)
{
    switch (component)
    {
    case DR_DEVICE_COMPONENT_TXCHANNELS:
    case DR_DEVICE_COMPONENT_TXLABELS:
    case DR_DEVICE_COMPONENT_TXFLOWS: return device->caps.limits.num_txchannels != 0;
    case DR_DEVICE_COMPONENT_RXCHANNELS:
    case DR_DEVICE_COMPONENT_RXFLOWS: return device->caps.limits.num_rxchannels != 0;
    case DR_DEVICE_COMPONENT_PROPERTIES: return true;
    default: return false;
    }
}

/* The component flag says that something is out of date; deep also marks each channel or label,
   which is what the list queries go by. Flows and properties have no flags per entry here. */
void dr_device_mark_stale(dr_device *device, dr_device_component component, aud_bool deep)
{
    if (!device || !component_exists(device, component))
        return;
    /* Reports on the change from fresh to stale. Entries are still marked below when the component
       was stale already. */
    if (!device->stale[component])
    {
        device->stale[component] = 1;
        dr_device_report(device, DR_DEVICE_CHANGE_STALE);
    }
    if (!deep || device->state != DR_DEVICE_STATE_ACTIVE)
        return;
    /* The array is tested along with the index, so a table that is not allocated is skipped. */
    if (component == DR_DEVICE_COMPONENT_TXCHANNELS)
        for (size_t i = 0; device->txchannels && i < device->caps.limits.num_txchannels; i++)
            device->txchannels[i].stale = 1;
    if (component == DR_DEVICE_COMPONENT_RXCHANNELS)
        for (size_t i = 0; device->rxchannels && i < device->caps.limits.num_rxchannels; i++)
            device->rxchannels[i].stale = 1;
    if (component == DR_DEVICE_COMPONENT_TXLABELS)
        for (size_t i = 0; device->txlabels && i < device->caps.limits.num_txlabels; i++)
            device->txlabels[i].stale = 1;
}

void dr_device_mark_all_stale(dr_device *device, aud_bool deep)
{
    /* During a dispatch the reports merge into one callback. Outside one, each component that
       turns stale causes its own. */
    for (int c = 0; c < DR_DEVICE_NUM_COMPONENTS; c++)
        dr_device_mark_stale(device, (dr_device_component)c, deep);
}

/* Expects a valid device and component, and stays silent if the flag was clear already. */
void dr_device_clear_stale(dr_device *device, dr_device_component component)
{
    if (!device->stale[component])
        return;
    device->stale[component] = 0;
    dr_device_report(device, DR_DEVICE_CHANGE_STALE);
}

aud_bool dr_device_component_is_stale(const dr_device *device, dr_device_component component)
{
    /* The cast turns a negative value into a large one, so a single comparison covers both ends of
       the range. */
    return device && (unsigned)component < DR_DEVICE_NUM_COMPONENTS && device->stale[component] != 0;
}

static aud_error send_properties(dr_device *device, dr_request *request)
{
    dr_packet *packet = dr_request_table_get_packet(&device->engine->requests, request);
    dr_packet_init(packet, device->arcp_version, DR_OP_PROPERTIES);
    aud_error result = dr_packet_begin_body(packet, 0);
    /* Adds 15 two-byte ids. The first failure ends the loop and the packet is not sent; the caller
       then still owns the request. */
    for (size_t i = 0; result == AUD_SUCCESS && i < sizeof kPropertyIds / sizeof kPropertyIds[0]; i++)
    {
        uint8_t item[2];
        dr_put_u16(item, kPropertyIds[i]);
        result = dr_packet_add_item(packet, item, sizeof item);
    }
    return result == AUD_SUCCESS ? dr_devices_send(device->engine, request, packet, device) : result;
}

/* What a component's refresh sends first, on a new request: 0 and no
 * request when nothing is due. */
static aud_error start_component(dr_device *device, dr_request *r, dr_device_component component)
{
    switch (component)
    {
    case DR_DEVICE_COMPONENT_TXCHANNELS:
        return dr_device_send_range(device, r, DR_OP_TXCHANNELS, dr_device_first_stale_txchannel(device));
    case DR_DEVICE_COMPONENT_RXCHANNELS:
        return dr_device_send_range(device, r, DR_OP_RXCHANNELS, dr_device_first_stale_rxchannel(device));
    case DR_DEVICE_COMPONENT_TXLABELS: return dr_device_send_labels(device, r);
    /* Flow lists are fetched whole from 1, as they have no stale entries to start from. */
    case DR_DEVICE_COMPONENT_TXFLOWS: return dr_device_send_range(device, r, DR_OP_TXFLOWS, 1);
    case DR_DEVICE_COMPONENT_RXFLOWS: return dr_device_send_range(device, r, DR_OP_RXFLOWS, 1);
    case DR_DEVICE_COMPONENT_PROPERTIES: return send_properties(device, r);
    default: return AUD_ERR_INVALIDPARAMETER;
    }
}

/* Whether the component has anything to ask; a list with nothing stale
 * is fresh from now on. */
static aud_bool component_due(dr_device *device, dr_device_component component)
{
    switch (component)
    {
    case DR_DEVICE_COMPONENT_TXCHANNELS:
        /* Channels go by their entries, not by the component flag. After a shallow mark with no
           stale entry, nothing is sent and the flag is cleared at the end. */
        if (dr_device_first_stale_txchannel(device))
            return true;
        break;
    case DR_DEVICE_COMPONENT_RXCHANNELS:
        if (dr_device_first_stale_rxchannel(device))
            return true;
        break;
    case DR_DEVICE_COMPONENT_TXLABELS:
        if (!device->stale[component])
            return false;
        if (device->txchannels && dr_device_first_stale_label(device))
            return true;
        break;
    case DR_DEVICE_COMPONENT_TXFLOWS:
    case DR_DEVICE_COMPONENT_RXFLOWS:
        /* Returns directly, without the clearing below, so a stale mark made before the flow
           tables exist survives for a later update. */
        return device->have_flow_tables && device->stale[component];
    case DR_DEVICE_COMPONENT_PROPERTIES: return device->stale[component] != 0;
    default: return false;
    }
    /* Reached by channels and labels with nothing to ask; clearing the flag may report a change to
       the owner. */
    dr_device_clear_stale(device, component);
    return false;
}

/* Success does not imply that a query was sent. When nothing is due, the result is AUD_SUCCESS,
   *request stays NULL and no request exists for the callback to be attached to. */
aud_error dr_device_update_component(dr_device *device, dr_request_callback callback, dr_request **request,
                                     dr_device_component component)
{
    if (!device)
        return AUD_ERR_INVALIDPARAMETER;
    if (request)
        *request = NULL;
    if (device->state != DR_DEVICE_STATE_ACTIVE)
        return AUD_ERR_INVALIDSTATE;
    /* Must precede component_due, which uses the component as an index. */
    if ((unsigned)component >= DR_DEVICE_NUM_COMPONENTS)
        return AUD_ERR_INVALIDPARAMETER;
    if (!component_due(device, component))
        return AUD_SUCCESS;
    dr_request *r = NULL;
    aud_error result = dr_request_table_alloc(&device->engine->requests, device, callback, &r);
    if (result != AUD_SUCCESS)
        return result;
    /* The flow tables are emptied after a successful send, so a failed one leaves the old contents
       in place. */
    result = start_component(device, r, component);
    if (result != AUD_SUCCESS)
    {
        /* Nothing was sent, so no answer will end this request and it has to be given back here. */
        dr_devices_cancel_request(device->engine, r);
        return result;
    }
    /* The answers fill the flow tables afresh. */
    if (component == DR_DEVICE_COMPONENT_TXFLOWS)
        dr_device_flows_clear(device, DR_FLOW_KIND_TX);
    else if (component == DR_DEVICE_COMPONENT_RXFLOWS)
        dr_device_rxflows_reset(device);
    if (request)
        *request = r;
    return AUD_SUCCESS;
}

/* Returns whether the value differed, which lets a step report a change only when there was one. */
static aud_bool set_u32(uint32_t *field, uint32_t value)
{
    if (*field == value)
        return false;
    *field = value;
    return true;
}

static aud_bool set_u16(uint16_t *field, uint16_t value)
{
    if (*field == value)
        return false;
    *field = value;
    return true;
}

/* Gives 0 both for a failed response and for a property that is absent, so neither can be told
   apart from a reported 0. */
static uint32_t read_u32(const dr_message *msg, aud_bool ok, uint16_t id)
{
    uint32_t value = 0;
    if (!ok || dr_property_body_u32(msg, id, &value) != AUD_SUCCESS)
        return 0;
    return value;
}

static uint16_t read_u16(const dr_message *msg, aud_bool ok, uint16_t id)
{
    uint16_t value = 0;
    if (!ok || dr_property_body_u16(msg, id, &value) != AUD_SUCCESS)
        return 0;
    return value;
}

static void read_subdomain(const dr_message *msg, aud_bool ok, char out[17])
{
    /* The output holds 16 bytes of text and a terminator. Zeroing all 17 supplies the terminator
       and gives the caller's whole-buffer comparison defined bytes. */
    memset(out, 0, 17);
    uint16_t count = 0, lower = 0;
    if (!ok || dr_message_items(msg, 4, &count, &lower) != AUD_SUCCESS)
        return;
    /* Each item is four bytes, an id and then the offset of its value. The search ends at the
       first item with the wanted id, even if its offset does not resolve, which leaves the text
       empty. */
    for (uint16_t i = 0; i < count; i++)
    {
        const uint8_t *item = dr_message_item(msg, 4, i);
        if (dr_get_u16(item) != 0x8021)
            continue;
        const uint8_t *text = dgcp_offset_resolve_sized(msg, dr_get_u16(item + 2), lower, 0, 0, 16, NULL);
        if (text)
            memcpy(out, text, 16);
        return;
    }
}

void dr_device_properties_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header)
{
    /* A failure that reaches this step reads each value as 0: a stored latency of 1000000 becomes
       0 and is reported as a change. Failures the dispatcher completes itself leave the stored
       values alone. */
    const aud_bool ok = (header->result & 0xFFFu) == DR_RESULT_SUCCESS;
    dr_device_properties *p = &device->properties;
    aud_bool changed = false;
    /* The |= form runs each setter even after one has returned true; a short-circuiting || would
       skip the remaining fields. */
    changed |= set_u32(&p->tx_latency1_ns, read_u32(msg, ok, 0x8204));
    changed |= set_u32(&p->tx_latency2_ns, read_u32(msg, ok, 0x8205));
    changed |= set_u32(&p->rx_latency1_ns, read_u32(msg, ok, 0x8301));
    changed |= set_u32(&p->rx_latency2_ns, read_u32(msg, ok, 0x8302));
    changed |= set_u32(&p->rx_latency_min_ns, read_u32(msg, ok, 0x8306));
    changed |= set_u32(&p->rx_latency_network_ns, read_u32(msg, ok, 0x8304));
    changed |= set_u32(&p->value8060, read_u32(msg, ok, 0x8060));
    changed |= set_u16(&p->tx_fpp, read_u16(msg, ok, 0x0210));
    changed |= set_u16(&p->rx_fpp, read_u16(msg, ok, 0x0310));
    changed |= set_u16(&p->rx_fpp_min, read_u16(msg, ok, 0x0311));
    changed |= set_u16(&p->rx_flow_default_slots, read_u16(msg, ok, 0x0303));
    /* This value and the next two arrive as 16 bits and are widened into 32-bit fields. */
    changed |= set_u32(&p->network_loopback, read_u16(msg, ok, 0x00F0));
    changed |= set_u32(&p->value0022, read_u16(msg, ok, 0x0022));
    changed |= set_u32(&p->value0201, read_u16(msg, ok, 0x0201));
    char subdomain[17];
    read_subdomain(msg, ok, subdomain);
    if (memcmp(subdomain, p->clock_subdomain, sizeof subdomain) != 0)
    {
        memcpy(p->clock_subdomain, subdomain, sizeof subdomain);
        changed = true;
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_PROPERTIES);
    /* Versions below 0x2600 finish here. From 0x2600 on, the same request carries a second query
       and the component stays stale until that is answered. */
    if (device->arcp_version < 0x2600)
    {
        dr_device_clear_stale(device, DR_DEVICE_COMPONENT_PROPERTIES);
        dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
        return;
    }
    const aud_error result = dr_device_send_plain(device, request, DR_OP_PROPERTIES2);
    /* The send failed, so no answer will complete the request. The stale flag is still set, and a
       later update asks again. */
    if (result != AUD_SUCCESS)
        dr_devices_complete_request(device->engine, request, result);
}

void dr_device_second_properties_step(dr_device *device, dr_request *request, const dr_message *msg,
                                      const dr_header *header)
{
    dr_device_properties *p = &device->properties;
    aud_bool changed = false;
    if ((header->result & 0xFFFu) == DR_RESULT_SUCCESS)
    {
        changed |= set_u16(&p->second[0], dr_message_u16_at(msg, 14, 0));
        changed |= set_u16(&p->second[1], dr_message_u16_at(msg, 16, 0));
    }
    else if (dr_result_is_not_supported(header->result))
        changed |= set_u16(&p->second[0], 0);
    else
    {
        /* Other errors end the request without clearing the stale flag. Not supported, by
           contrast, is taken as an answer: the first value becomes 0 and the refresh counts as
           done. */
        dr_devices_complete_request(device->engine, request, dr_result_to_error(header->result));
        return;
    }
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_PROPERTIES);
    dr_device_clear_stale(device, DR_DEVICE_COMPONENT_PROPERTIES);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}
