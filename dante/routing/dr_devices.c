/*
 * Runs the routing engine: one non-blocking UDP socket shared by the devices, a table of
 * outstanding requests and the list of open devices. The owner collects sockets with
 * dr_devices_get_sockets, waits, then passes the set to dr_devices_process. That serves the
 * devices' own sockets, then reads datagrams, and each well-formed one is matched to a request and
 * offered to that request's device. Outgoing requests are stamped and sent by dr_devices_send.
 * While processing runs, socket changes are only noted, and the owner hears of them once at the
 * end.
 */
#include "dr_devices_private.h"

#include "aud_log.h"

#include <stdlib.h>
#include <string.h>

aud_error dr_devices_new(aud_env *env, dr_devices **out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    *out = NULL;
    dr_devices *engine = calloc(1, sizeof *engine);
    if (!engine)
        return AUD_ERR_NOMEMORY;
    engine->env = env;
    /* Zero from calloc can be a real descriptor, so both sockets are marked invalid before
       anything tests or closes them. */
    engine->sock = AUD_SOCKET_INVALID;
    engine->local_sock = AUD_SOCKET_INVALID;
    dr_flow_handles_init(&engine->handles);
    dr_request_table_init(&engine->requests);

    /* A missing loopback interface is not fatal: have_loopback stays false and the engine is still
       made. */
    const aud_error looked = aud_interface_get_loopback(&engine->loopback);
    if (looked == AUD_SUCCESS)
    {
        engine->have_loopback = true;
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Found localhost interface with index %d\n", __func__,
                 (int)engine->loopback.index);
    }
    else
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: Error getting localhost interface index: %d\n", __func__, (int)looked);

    AUD_PLOG(AUD_PLOG_DEBUG, "%s: creating INET socket\n", __func__);
    aud_error result = aud_socket_open_udp(&engine->sock, AUD_AF_INET);
    if (result == AUD_SUCCESS)
    {
        /* read_comms_socket reads until nothing is left, so on a blocking socket its last read
           would hold up the owner. */
        result = aud_socket_set_blocking(engine->sock, false);
        if (result != AUD_SUCCESS)
            aud_socket_close(&engine->sock);
    }
    if (result != AUD_SUCCESS)
    {
        free(engine);
        return result;
    }
    dr_devices_sockets_changed(engine);
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: opened arcp comms socket %d\n", __func__, engine->sock);
    *out = engine;
    return AUD_SUCCESS;
}

/* Devices keep a pointer to the engine, so it cannot go while the list holds one. */
aud_error dr_devices_delete(dr_devices *engine)
{
    if (!engine)
        return AUD_ERR_INVALIDPARAMETER;
    if (engine->devices.count)
        return AUD_ERR_INVALIDSTATE;
    if (engine->sock != AUD_SOCKET_INVALID)
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: closing arcp comms socket %d\n", __func__, engine->sock);
    aud_socket_close(&engine->sock);
    aud_socket_close(&engine->local_sock);
    free(engine);
    return AUD_SUCCESS;
}

void dr_devices_set_context(dr_devices *engine, void *context)
{
    if (engine)
        engine->context = context;
}

void *dr_devices_get_context(const dr_devices *engine)
{
    return engine ? engine->context : NULL;
}

void dr_devices_set_sockets_changed_callback(dr_devices *engine, dr_devices_sockets_changed_fn fn)
{
    if (engine)
        engine->sockets_changed = fn;
}

/* Several changes during one processing call collapse into a single callback, made after the
   device list and the comms socket have been served. */
void dr_devices_sockets_changed(dr_devices *engine)
{
    if (engine->processing)
        engine->sockets_changed_pending = true;
    else if (engine->sockets_changed)
        engine->sockets_changed(engine);
}

uint16_t dr_devices_get_local_port(const dr_devices *engine)
{
    aud_socket_address local;
    if (!engine || aud_socket_get_local_address(engine->sock, &local) != AUD_SUCCESS)
        return 0;
    return aud_socket_address_get_port(&local);
}

aud_error dr_devices_get_counters(const dr_devices *engine, dr_devices_counters *counters)
{
    if (!engine || !counters)
        return AUD_ERR_INVALIDPARAMETER;
    *counters = engine->counters;
    return AUD_SUCCESS;
}

/* Adds to the set without emptying it, so the owner can put other sockets in the same set. Device
   sockets come and go, which makes an earlier set out of date after a change. */
aud_error dr_devices_get_sockets(dr_devices *engine, aud_socket_set *set)
{
    if (!engine || !set)
        return AUD_ERR_INVALIDPARAMETER;
    if (engine->sock != AUD_SOCKET_INVALID)
    {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: adding 'devices' socket %d\n", __func__, engine->sock);
        aud_socket_set_add(set, engine->sock);
    }
    for (aud_list_node *n = engine->devices.first; n; n = n->next)
    {
        const dr_device *device = n->context;
        for (unsigned i = 0; i < device->addresses.num_slots; i++)
            if (device->addresses.entries[i].sock != AUD_SOCKET_INVALID)
                aud_socket_set_add(set, device->addresses.entries[i].sock);
    }
    return AUD_SUCCESS;
}

/* Reads at most the budget; a call that reads it all leaves the rest
 * readable for the next one. */
static aud_error read_comms_socket(dr_devices *engine, unsigned *read)
{
    for (*read = 0; *read < DR_DEVICES_DRAIN_MAX;)
    {
        /* The length is both input and output, so the full room has to be set again before each
           read. */
        size_t length = sizeof engine->rx;
        const aud_error result = aud_socket_recvfrom(engine->sock, engine->rx, &length, &engine->from);
        /* The normal end: nothing more is waiting. */
        if (result == AUD_ERR_TIMEDOUT)
            return AUD_SUCCESS;
        if (result == AUD_ERR_INTERRUPTED)
            return result;
        /* AUD_ERR_MSGSIZE passes through because that datagram has been consumed; it is dropped
           below and reading goes on. Other errors end the call. */
        if (result != AUD_SUCCESS && result != AUD_ERR_MSGSIZE)
        {
            aud_errbuf text;
            AUD_PLOG(AUD_PLOG_ERROR, "%s: Error reading socket %d: %s\n", __func__, engine->sock,
                     aud_error_message(result, text));
            return result;
        }
        /* Counted before the size check, so oversized datagrams use up the budget too and cannot
           keep the loop running. */
        ++*read;
        if (result == AUD_ERR_MSGSIZE || length > DR_MESSAGE_MAX)
        {
            /* Larger than any ARC message: nothing in it can be trusted. */
            AUD_PLOG(AUD_PLOG_NOTICE, "%s: dropping an oversized datagram\n", __func__);
            continue;
        }
        dr_devices_process_message(engine, &engine->from, engine->rx, length);
    }
    return AUD_SUCCESS;
}

static aud_error drain_comms_socket(dr_devices *engine)
{
    unsigned read = 0;
    const aud_error result = read_comms_socket(engine, &read);
    /* Added even when the read ended in an error, since the datagrams before it were handled. */
    engine->counters.datagrams += read;
    if (read > engine->counters.most_in_one_call)
        engine->counters.most_in_one_call = read;
    return result;
}

/* A failure on one device's sockets is logged and does not stop the others; the value returned is
   that of the comms socket alone. */
aud_error dr_devices_process(dr_devices *engine, aud_socket_set *set)
{
    if (!engine || !set)
        return AUD_ERR_INVALIDPARAMETER;
    if (engine->sock == AUD_SOCKET_INVALID || engine->sock == -2)
        return AUD_ERR_NOTCONN;
    engine->processing = true;
    for (aud_list_node *n = engine->devices.first; n;)
    {
        /* The next node is fetched before the device is served, so the walk does not depend on the
           current node afterwards. */
        aud_list_node *next = n->next;
        const aud_error result = dr_device_addresses_process_sockets(n->context, set);
        if (result != AUD_SUCCESS)
        {
            aud_errbuf text;
            AUD_PLOG(AUD_PLOG_NOTICE, "%s: Error processing sockets: %s\n", __func__,
                     aud_error_message(result, text));
        }
        n = next;
    }
    aud_error result = AUD_SUCCESS;
    if (aud_socket_set_contains(set, engine->sock))
        result = drain_comms_socket(engine);
    /* Both flags are cleared before the callback, so a change reported from inside it is passed on
       at once instead of waiting for the next call. */
    engine->processing = false;
    if (engine->sockets_changed_pending)
    {
        engine->sockets_changed_pending = false;
        if (engine->sockets_changed)
            engine->sockets_changed(engine);
    }
    return result;
}

aud_error dr_devices_cancel_request(dr_devices *engine, dr_request *request)
{
    if (!engine)
        return AUD_ERR_INVALIDPARAMETER;
    return dr_request_table_cancel(&engine->requests, request);
}

aud_error dr_devices_complete_request(dr_devices *engine, dr_request *request, aud_error result)
{
    return dr_request_table_complete(&engine->requests, request, result);
}

/* One successful send is enough: if the first address fails and the second works, the result is
   success. If all fail, the first error is returned, and with no known address
   AUD_ERR_INVALIDSTATE. */
aud_error dr_devices_send(dr_devices *engine, dr_request *request, dr_packet *packet, const dr_device *device)
{
    if (!device->addresses.num_slots)
        return AUD_ERR_INVALIDSTATE;
    /* Stamped once, ahead of the loop, so the copies sent to a device's addresses carry the same
       sequence number and an answer to either matches this request. */
    dr_request_table_stamp(&engine->requests, request, packet);
    aud_error first = AUD_SUCCESS;
    aud_bool sent = false, tried = false;
    for (unsigned i = 0; i < device->addresses.num_slots; i++)
    {
        const dr_address_slot *slot = &device->addresses.entries[i];
        /* A slot whose address is still being resolved has nothing to send to yet and does not
           count as tried. */
        if (!(slot->flags & DR_SLOT_KNOWN))
            continue;
        tried = true;
        const aud_error result = aud_socket_sendto(engine->sock, packet->message, dr_packet_length(packet),
                                                   &slot->address);
        if (result == AUD_SUCCESS)
            sent = true;
        else if (first == AUD_SUCCESS)
            first = result;
    }
    if (sent)
        return AUD_SUCCESS;
    return tried ? first : AUD_ERR_INVALIDSTATE;
}

/* Drops input in three stages: a message that does not parse, one that matches no outstanding
   request, and one the device does not accept as its own. */
void dr_devices_process_message(dr_devices *engine, const aud_socket_address *from, const uint8_t *data,
                                size_t length)
{
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: Got a message (%u bytes)\n", __func__, (unsigned)length);
    dr_message msg;
    dr_header header;
    if (dr_message_parse(data, length, &msg, &header) != AUD_SUCCESS)
    {
        AUD_PLOG(AUD_PLOG_NOTICE, "%s: dropping a malformed message (%u bytes)\n", __func__, (unsigned)length);
        return;
    }
    dr_request *request = dr_request_table_match(&engine->requests, &header);
    /* Dropped without a notice: a late answer, or one to a cancelled request, can arrive in normal
       running. */
    if (!request)
        return;
    /* A matching sequence number is not enough to count as an answer: the device also checks the
       sender and returns false for a stranger. */
    if (dr_device_handle_response(request->device, request, from, &msg, &header))
        engine->counters.answers++;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: finished\n", __func__);
}
