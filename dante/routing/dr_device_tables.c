/*
 * Allocates and frees a device's channel, label and flow tables and gives read access to them.
 * dr_device_tables_create sizes the channel and label arrays from the stored capability limits and
 * marks their entries stale; flow records sit in two pointer lists that start empty. Callers reach
 * a flow through a handle from the engine's slot table, so clearing a flow list also empties the
 * slots that point into it. The flow getters turn a handle back into its record and refuse one of
 * the wrong kind.
 */
#include "dr_devices_private.h"

#include <stdlib.h>
#include <string.h>

/* Keeps the pointer array and its capacity; only the count drops to zero. A transmit record owns a
   separate channels array, which has to go before the record that points to it. */
static void flow_list_free(dr_flow_list *list, uint16_t kind)
{
    for (size_t i = 0; i < list->count; i++)
    {
        if (kind == DR_FLOW_KIND_TX)
            free(((dr_txflow *)list->records[i])->channels);
        free(list->records[i]);
    }
    list->count = 0;
}

void dr_device_flows_clear(dr_device *device, uint16_t kind)
{
    dr_flow_list *list = kind == DR_FLOW_KIND_TX ? &device->txflows : &device->rxflows;
    /* A handle left on a record would point at freed memory: it becomes a
     * handle holding nothing, which every flow call refuses. */
    dr_flow_handles *handles = &device->engine->handles;
    /* Slots are matched by pointer, so this runs while the list still names its records. The
       reference count goes to zero whatever it was: holders cannot keep a record alive. */
    for (unsigned s = 0; s < handles->num_slots; s++)
    {
        struct dr_flow_slot *slot = &handles->entries[s];
        if (slot->kind != kind)
            continue;
        for (size_t i = 0; i < list->count; i++)
            if (slot->flow == list->records[i])
            {
                slot->kind = DR_FLOW_KIND_FREE;
                slot->refcount = 0;
                slot->flow = NULL;
                /* Counted per slot, not per reference: a slot with refcount 3 still lowers this by
                   one. */
                handles->num_in_use--;
                break;
            }
    }
    flow_list_free(list, kind);
}

/* The device must still have its engine, whose handle table is read here. A repeated call finds
   empty lists and null pointers and frees nothing. */
void dr_device_tables_free(dr_device *device)
{
    dr_device_flows_clear(device, DR_FLOW_KIND_TX);
    dr_device_flows_clear(device, DR_FLOW_KIND_RX);
    /* The two calls above walk these arrays, so the arrays go after them. */
    free(device->txflows.records);
    free(device->rxflows.records);
    free(device->txchannels);
    free(device->rxchannels);
    free(device->txlabels);
    memset(&device->txflows, 0, sizeof device->txflows);
    memset(&device->rxflows, 0, sizeof device->rxflows);
    device->txchannels = NULL;
    device->rxchannels = NULL;
    device->txlabels = NULL;
    device->have_flow_tables = false;
}

/* Old tables go first, so arrays handed out by the getters and handles on flows end here. When an
   allocation fails, the tables already made stay on the device, with have_flow_tables false, until
   dr_device_tables_free runs. */
aud_error dr_device_tables_create(dr_device *device, const char **message)
{
    const dr_limits *limits = &device->caps.limits;
    dr_device_tables_free(device);
    *message = "Querying capabilities";
    const size_t ntx = limits->num_txchannels, nrx = limits->num_rxchannels, nlabels = limits->num_txlabels;
    /* A limit of zero skips the allocation and leaves the pointer NULL, which the getter reports
       as a count of 0. */
    if (ntx && !(device->txchannels = calloc(ntx, sizeof *device->txchannels)))
        return AUD_ERR_NOMEMORY;
    if (nrx && !(device->rxchannels = calloc(nrx, sizeof *device->rxchannels)))
        return AUD_ERR_NOMEMORY;
    /* Labels need transmit channels: with ntx 0 and nlabels 16 no array is made. */
    if (ntx && nlabels && !(device->txlabels = calloc(nlabels, sizeof *device->txlabels)))
        return AUD_ERR_NOMEMORY;
    for (size_t i = 0; i < ntx; i++)
    {
        /* Ids start at one: index 0 has id 1, index 7 has id 8. */
        device->txchannels[i].id = (uint16_t)(i + 1);
        device->txchannels[i].value = DR_VALUE_NONE;
        device->txchannels[i].stale = 1;
    }
    for (size_t i = 0; i < nrx; i++)
    {
        device->rxchannels[i].id = (uint16_t)(i + 1);
        device->rxchannels[i].value = DR_VALUE_NONE;
        device->rxchannels[i].stale = 1;
    }
    /* The pointer is tested too, because nlabels can be nonzero when no label array was made. */
    for (size_t i = 0; i < nlabels && device->txlabels; i++)
        device->txlabels[i].stale = 1;
    device->have_flow_tables = ntx || nrx;
    return AUD_SUCCESS;
}

static aud_bool active(const dr_device *device)
{
    return device && device->state == DR_DEVICE_STATE_ACTIVE;
}

/* The array stays the device's property and lasts until the tables are freed or created again. On
   an error the outputs are left unwritten. */
aud_error dr_device_get_txchannels(const dr_device *device, uint16_t *count, const dr_txchannel **channels)
{
    if (!device || !count || !channels)
        return AUD_ERR_INVALIDPARAMETER;
    if (!active(device))
        return AUD_ERR_INVALIDSTATE;
    *count = device->txchannels ? device->caps.limits.num_txchannels : 0;
    *channels = device->txchannels;
    return AUD_SUCCESS;
}

aud_error dr_device_get_rxchannels(const dr_device *device, uint16_t *count, const dr_rxchannel **channels)
{
    if (!device || !count || !channels)
        return AUD_ERR_INVALIDPARAMETER;
    if (!active(device))
        return AUD_ERR_INVALIDSTATE;
    *count = device->rxchannels ? device->caps.limits.num_rxchannels : 0;
    *channels = device->rxchannels;
    return AUD_SUCCESS;
}

aud_error dr_device_get_txlabels(const dr_device *device, uint16_t *count, const dr_txlabel **labels)
{
    if (!device || !count || !labels)
        return AUD_ERR_INVALIDPARAMETER;
    if (!active(device))
        return AUD_ERR_INVALIDSTATE;
    *count = device->txlabels ? device->caps.limits.num_txlabels : 0;
    *labels = device->txlabels;
    return AUD_SUCCESS;
}

/* Unlike the channel getters this does not test the state: it gives the number of records held
   now. */
uint16_t dr_device_get_num_txflows(const dr_device *device)
{
    return device ? (uint16_t)device->txflows.count : 0;
}

uint16_t dr_device_get_num_rxflows(const dr_device *device)
{
    return device ? (uint16_t)device->rxflows.count : 0;
}

/* An index is a position, not an identity: after the list is cleared and refilled the same index
   can name another flow. With a count of 3 the last index accepted is 2. */
static aud_error flow_at(dr_device *device, uint16_t kind, uint16_t index, dr_flow *flow)
{
    if (!device || !flow)
        return AUD_ERR_INVALIDPARAMETER;
    const dr_flow_list *list = kind == DR_FLOW_KIND_TX ? &device->txflows : &device->rxflows;
    if (!device->have_flow_tables || index >= list->count)
        return AUD_ERR_INVALIDPARAMETER;
    return dr_flow_handles_take(&device->engine->handles, kind, list->records[index], flow);
}

aud_error dr_device_get_txflow_at_index(dr_device *device, uint16_t index, dr_flow *flow)
{
    return flow_at(device, DR_FLOW_KIND_TX, index, flow);
}

aud_error dr_device_get_rxflow_at_index(dr_device *device, uint16_t index, dr_flow *flow)
{
    return flow_at(device, DR_FLOW_KIND_RX, index, flow);
}

/* A slot emptied by dr_device_flows_clear has kind DR_FLOW_KIND_FREE, so it gives NULL here. */
const dr_txflow *dr_flow_get_txflow(dr_flow flow)
{
    return (flow && flow->kind == DR_FLOW_KIND_TX) ? flow->flow : NULL;
}

const dr_rxflow *dr_flow_get_rxflow(dr_flow flow)
{
    return (flow && flow->kind == DR_FLOW_KIND_RX) ? flow->flow : NULL;
}

aud_error dr_flow_is_multicast(dr_flow flow, uint32_t *multicast)
{
    /* The handle is judged before the output pointer: a bad handle together with a NULL pointer
       gives DR_ERR_INVALID_HANDLE. */
    const dr_txflow *tx = dr_flow_get_txflow(flow);
    if (!tx)
        return DR_ERR_INVALID_HANDLE;
    if (!multicast)
        return AUD_ERR_INVALIDPARAMETER;
    *multicast = (tx->flags & 1u) ? 0 : 1;
    return AUD_SUCCESS;
}

aud_error dr_flow_get_num_addresses(dr_flow flow, uint16_t *count)
{
    const dr_rxflow *rx = dr_flow_get_rxflow(flow);
    if (!rx)
        return DR_ERR_INVALID_HANDLE;
    if (!count)
        return AUD_ERR_INVALIDPARAMETER;
    *count = rx->num_interfaces;
    return AUD_SUCCESS;
}

aud_error dr_flow_get_address(dr_flow flow, uint16_t index, dr_device_address *address)
{
    const dr_rxflow *rx = dr_flow_get_rxflow(flow);
    if (!rx)
        return DR_ERR_INVALID_HANDLE;
    if (!address || index >= rx->num_interfaces)
        return AUD_ERR_INVALIDPARAMETER;
    const dr_flow_address *a = &rx->addresses[index];
    const uint8_t b[4] = {(uint8_t)(a->ipv4 >> 24), (uint8_t)(a->ipv4 >> 16), (uint8_t)(a->ipv4 >> 8),
                          (uint8_t)a->ipv4};
    memcpy(&address->ipv4, b, 4);
    address->port = a->port;
    /* An address not present still counts as a valid index: the call succeeds and gives zeros. */
    if (!a->present)
        address->ipv4 = 0, address->port = 0;
    return AUD_SUCCESS;
}

aud_error dr_flow_get_id(dr_flow flow, uint16_t *id)
{
    /* Here the output pointer is checked first, so a NULL id gives AUD_ERR_INVALIDPARAMETER even
       with a bad handle. */
    if (!id)
        return AUD_ERR_INVALIDPARAMETER;
    if (dr_flow_get_txflow(flow))
        *id = dr_flow_get_txflow(flow)->id;
    else if (dr_flow_get_rxflow(flow))
        *id = dr_flow_get_rxflow(flow)->id;
    else
        return DR_ERR_INVALID_HANDLE;
    return AUD_SUCCESS;
}
