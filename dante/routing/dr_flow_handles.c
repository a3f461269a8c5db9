/*
 * Hands out reference-counted handles for flows from a fixed table. A handle is a pointer to its
 * slot, so the table has to stay in place while handles are held. dr_flow_handles_init comes
 * first; taking the same kind and flow again shares one slot, which becomes free once every take
 * has been matched by a dr_flow_release.
 */
#include "dr_devices_private.h"

#include <string.h>

void dr_flow_handles_init(dr_flow_handles *handles)
{
    memset(handles, 0, sizeof *handles);
    handles->num_slots = DR_FLOW_HANDLE_SLOTS;
    /* The link back lets dr_flow_release lower num_in_use from the handle alone. */
    for (unsigned i = 0; i < DR_FLOW_HANDLE_SLOTS; i++)
        handles->entries[i].table = handles;
}

aud_error dr_flow_handles_take(dr_flow_handles *handles, uint16_t kind, void *flow, dr_flow *out)
{
    if (!handles || !flow || !out || kind == DR_FLOW_KIND_FREE)
        return AUD_ERR_INVALIDPARAMETER;
    for (unsigned i = 0; i < handles->num_slots; i++)
    {
        struct dr_flow_slot *slot = &handles->entries[i];
        if (slot->kind == kind && slot->flow == flow)
        {
            slot->refcount++;
            *out = slot;
            return AUD_SUCCESS;
        }
    }
    for (unsigned n = 0; n < handles->num_slots; n++)
    {
        /* The search starts at the slot taken last and wraps: with 8 slots and last at 6 it tries
           6, 7, 0 and so on. */
        const unsigned i = (handles->last + n) % handles->num_slots;
        struct dr_flow_slot *slot = &handles->entries[i];
        if (slot->kind != DR_FLOW_KIND_FREE)
            continue;
        slot->kind = kind;
        slot->refcount = 1;
        slot->flow = flow;
        handles->last = i;
        handles->num_in_use++;
        *out = slot;
        return AUD_SUCCESS;
    }
    return DR_ERR_NO_MORE_HANDLES;
}

aud_error dr_flow_release(dr_flow flow)
{
    if (!flow || flow->kind == DR_FLOW_KIND_FREE || flow->refcount == 0)
        return DR_ERR_INVALID_HANDLE;
    if (--flow->refcount == 0)
    {
        flow->kind = DR_FLOW_KIND_FREE;
        flow->flow = NULL;
        flow->table->num_in_use--;
    }
    return AUD_SUCCESS;
}
