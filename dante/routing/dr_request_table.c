/*
 * Hands out the slots of a fixed array as requests and pairs incoming responses with them by
 * sequence number. A request is allocated, its packet fetched and filled, then stamped before
 * sending; a matched entry stays in use until it is completed or cancelled. The functions share
 * the in_use flags, the entry count and the sequence counter without a lock, so callers must
 * serialise their calls.
 */
#include "dr_request_table.h"

#include "aud_log.h"

#include <string.h>

void dr_request_table_init(dr_request_table *table)
{
    memset(table, 0, sizeof *table);
}

aud_error dr_request_table_alloc(dr_request_table *table, struct dr_device *device, dr_request_callback callback,
                                 dr_request **out)
{
    if (!table || !out)
        return AUD_ERR_INVALIDPARAMETER;
    for (unsigned n = 0; n < DR_NUM_REQUESTS; n++)
    {
        /* With next at 15 the search tries 15, 0, 1 and so on, so one full circle visits each
           entry once. */
        unsigned i = (table->next + n) % DR_NUM_REQUESTS;
        dr_request *r = &table->entries[i];
        if (r->in_use)
            continue;
        /* Clears only the fields before packet, so message bytes of an earlier request remain
           until the packet is initialised. The capacity lies beyond the cleared part and is reset
           separately. */
        memset(r, 0, offsetof(dr_request, packet));
        r->in_use = 1;
        r->device = device;
        r->callback = callback;
        r->packet.capacity = 0;
        table->next = (i + 1) % DR_NUM_REQUESTS;
        table->num_in_use++;
        *out = r;
        return AUD_SUCCESS;
    }
    return AUD_ERR_NOBUFS;
}

aud_bool dr_request_table_is_valid(const dr_request_table *table, const dr_request *request)
{
    if (!table || !request || request < table->entries || request >= table->entries + DR_NUM_REQUESTS)
        return false;
    /* An address inside the array but not at the start of an entry is refused before in_use is
       read through it. */
    if ((size_t)((const char *)request - (const char *)table->entries) % sizeof(dr_request) != 0)
        return false;
    return request->in_use != 0;
}

/* The entry must be in use, or num_in_use would be counted down twice for one request. */
static void release(dr_request_table *table, dr_request *request)
{
    request->in_use = 0;
    request->code = 0;
    request->device = NULL;
    request->callback = NULL;
    table->num_in_use--;
}

aud_error dr_request_table_cancel(dr_request_table *table, dr_request *request)
{
    if (!dr_request_table_is_valid(table, request))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Unknown request id %p\n", __func__, (void *)request);
        return AUD_ERR_INVALIDPARAMETER;
    }
    release(table, request);
    return AUD_SUCCESS;
}

aud_error dr_request_table_complete(dr_request_table *table, dr_request *request, aud_error result)
{
    if (!dr_request_table_is_valid(table, request))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Unknown request id %p\n", __func__, (void *)request);
        return AUD_ERR_INVALIDPARAMETER;
    }
    /* Copied out because release clears both fields. The callback then receives the handle of a
       freed entry, which a new allocation may reuse. */
    struct dr_device *device = request->device;
    dr_request_callback callback = request->callback;
    aud_error final = request->result ? request->result : result;
    release(table, request);
    /* Freed first: the callback may start the device's next request at once. */
    if (callback)
        callback(device, request, final);
    return AUD_SUCCESS;
}

void dr_request_table_cancel_device(dr_request_table *table, const struct dr_device *device)
{
    for (unsigned i = 0; i < DR_NUM_REQUESTS; i++)
        if (table->entries[i].in_use && table->entries[i].device == device)
            release(table, &table->entries[i]);
}

dr_packet *dr_request_table_get_packet(dr_request_table *table, dr_request *request)
{
    if (!dr_request_table_is_valid(table, request))
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Unknown request id %p\n", __func__, (void *)request);
        return NULL;
    }
    request->packet.capacity = 0;
    return &request->packet;
}

uint16_t dr_request_table_stamp(dr_request_table *table, dr_request *request, dr_packet *packet)
{
    /* Stamping a later step overwrites the request's number, so a late response to an earlier step
       no longer matches this request. */
    uint16_t sequence = table->sequence++;
    dr_packet_set_sequence(packet, sequence);
    if (request)
        request->sequence = sequence;
    return sequence;
}

dr_request *dr_request_table_match(dr_request_table *table, const dr_header *header)
{
    if (header->result == 0)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Unexpected request seqnum=0x%04x opcode=0x%04x\n", __func__, header->sequence,
                 header->opcode);
        return NULL;
    }
    for (unsigned i = 0; i < DR_NUM_REQUESTS; i++)
        if (table->entries[i].in_use && table->entries[i].sequence == header->sequence)
            return &table->entries[i];
    AUD_PLOG(AUD_PLOG_NOTICE, "%s: Unhandled response seqnum=0x%04x opcode=0x%04x\n", __func__, header->sequence,
             header->opcode);
    return NULL;
}
