/*
 * Sends a client's requests to the ConMon service and tracks those that expect an answer. Most
 * senders build a message in the client's single tx buffer with sequence number 0 and pass it to
 * conmon_client_send_request, which numbers it, sends it and takes a request slot; Connect sends
 * by itself and has its own slot. A slot stays taken until it is completed or cancelled, and its
 * address serves as the request id. Because tx is shared, one message must be sent before the next
 * is built.
 */
#include "conmon_client_private.h"

#include "aud_socket.h"

#include <string.h>

/* The range test comes first: it keeps the shift within the mask and lets callers index arrays by
   type afterwards. With a mask of 0x5, types 0 and 2 pass and type 1 fails. */
static aud_bool channel_allowed(const conmon_client *client, conmon_channel_type type)
{
    return type < CONMON_NUM_CHANNEL_TYPES && (client->config.channel_mask & (1u << type));
}

aud_error conmon_client_send_request(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id)
{
    if (client->state == CONMON_CLIENT_NO_CONNECTION)
        return AUD_ERR_NOTCONN;
    const size_t len = conmon_control_get_length(client->tx);
    /* Builders leave 0 to mean unnumbered, so the number is drawn here, after the connection
       check; one already set is kept. */
    if (conmon_control_get_seqnum(client->tx) == 0)
        conmon_control_set_seqnum(client->tx, conmon_client_take_seqnum(client));
    /* Nobody could be told of an answer, so no slot is taken and a full table does not stop the
       send. The no-answer mark needs bit 0 of server_flags. */
    if (!callback && !id) {
        if (client->server_flags & 0x1u)
            conmon_control_set_no_response(client->tx);
        return aud_socket_send(client->socket, client->tx, len);
    }

    conmon_request_slot *slot = NULL;
    /* The search starts after the slot taken last, so that slot is tried last. With 4 slots and
       last_slot 2 the order is 3, 0, 1, 2. With num_slots 0 the body is skipped, which also avoids
       a modulo by zero. */
    for (unsigned n = 1; n <= client->num_slots && !slot; ++n) {
        const unsigned i = (client->last_slot + n) % client->num_slots;
        if (!client->slots[i].in_use) {
            slot = &client->slots[i];
            client->last_slot = i;
        }
    }
    if (!slot)
        return AUD_ERR_NOBUFS;
    /* Sending precedes the bookkeeping, so a failed send leaves the slot free and the count
       unchanged. */
    aud_error e = aud_socket_send(client->socket, client->tx, len);
    if (e != AUD_SUCCESS)
        return e;
    slot->in_use = 1;
    slot->seqnum = conmon_control_get_seqnum(client->tx);
    slot->opcode = conmon_control_get_opcode(client->tx);
    slot->callback = callback;
    slot->reserved = 0;
    client->slots_in_use++;
    if (id)
        *id = slot;
    return AUD_SUCCESS;
}

aud_error conmon_client_send_connect(conmon_client *client, conmon_client_response_fn callback)
{
    memset(client->tx, 0, sizeof client->tx);
    aud_error e = conmon_control_init_connect(client->tx, sizeof client->tx, client->config.version,
                                              conmon_client_take_seqnum(client), client->config.name, false);
    if (e != AUD_SUCCESS)
        return e;
    e = aud_socket_send(client->socket, client->tx, conmon_control_get_length(client->tx));
    if (e != AUD_SUCCESS)
        return e;
    /* Connect needs no room in the slot table and is left out of slots_in_use; a repeated Connect
       overwrites this slot. */
    client->connect_slot.in_use = 1;
    client->connect_slot.seqnum = conmon_control_get_seqnum(client->tx);
    client->connect_slot.opcode = CONMON_OPCODE_CONNECT;
    client->connect_slot.callback = callback;
    client->connect_slot.reserved = 0;
    return AUD_SUCCESS;
}

/* Ends a request and passes the result to its callback, if it has one. The callback should use the
   slot pointer only as an identifier, since the request's fields are already cleared by then. */
void conmon_client_complete(conmon_client *client, conmon_request_slot *slot, aud_error result)
{
    /* Free first: the callback may send new requests through this slot. */
    conmon_client_response_fn callback = slot->callback;
    /* connect_slot was never counted, and the other two tests keep the unsigned count from
       wrapping when the slot is already free. */
    if (slot != &client->connect_slot && slot->in_use && client->slots_in_use)
        client->slots_in_use--;
    memset(slot, 0, sizeof *slot);
    if (callback)
        callback(client, slot, result);
}

/* Forgets a request without calling its callback or sending anything. An id is a slot address, so
   it is good only until the request completes; later the same address can stand for another
   request. */
aud_error conmon_client_cancel_request(conmon_client *client, conmon_request_id id)
{
    if (!client || !id)
        return AUD_ERR_INVALIDPARAMETER;
    const aud_bool is_connect = id == &client->connect_slot;
    const aud_bool is_slot = client->slots && id >= client->slots && id < client->slots + client->num_slots;
    if (!is_connect && !is_slot)
        return AUD_ERR_INVALIDPARAMETER;
    if (!id->in_use)
        return AUD_ERR_NOTFOUND;
    if (is_slot && client->slots_in_use)
        client->slots_in_use--;
    memset(id, 0, sizeof *id);
    return AUD_SUCCESS;
}

aud_error conmon_client_register_monitoring_messages(conmon_client *client, conmon_client_response_fn callback,
                                                     conmon_request_id *id, conmon_channel_type type,
                                                     uint16_t index, conmon_client_handler_fn handler)
{
    if (!client || index >= CONMON_CLIENT_NUM_HANDLERS)
        return AUD_ERR_INVALIDPARAMETER;
    if (!channel_allowed(client, type)) {
        AUD_ENV_LOG_ERROR(client->env, "%s: not initialised\n", __func__);
        return AUD_ERR_NOTINITIALISED;
    }
    /* Both indexes have been range-checked above. The entry is set before the connection check
       because Serial and Vendor Broadcast need no request: they succeed at once, the callback is
       not called and the id is NULL. */
    client->handlers[type][index] = handler;
    if (type == CONMON_CHANNEL_TYPE_SERIAL || type == CONMON_CHANNEL_TYPE_VENDOR_BROADCAST) {
        if (id)
            *id = NULL;
        return AUD_SUCCESS;
    }
    if (client->state == CONMON_CLIENT_NO_CONNECTION)
        return AUD_ERR_NOTCONN;
    memset(client->tx, 0, sizeof client->tx);
    aud_error e = conmon_control_init_register(client->tx, sizeof client->tx, client->config.version, 0,
                                               handler != NULL, type, index, (uint16_t)client->config.metering_port);
    if (e != AUD_SUCCESS)
        return e;
    return conmon_client_send_request(client, callback, id);
}

aud_error conmon_client_send_keepalive(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id)
{
    if (!client)
        return AUD_ERR_INVALIDPARAMETER;
    /* Stricter than the other requests, which only refuse NO_CONNECTION. */
    if (client->state != CONMON_CLIENT_CONNECTED)
        return AUD_ERR_NOTCONN;
    memset(client->tx, 0, sizeof client->tx);
    aud_error e = conmon_control_init_head(client->tx, sizeof client->tx, client->config.version, 0, CONMON_OPCODE_NULL);
    if (e != AUD_SUCCESS)
        return e;
    return conmon_client_send_request(client, callback, id);
}

/* Takes the smaller of two bounds, the local table's size and the number that fits the receive
   buffer at this protocol version. A table of 64 with 40 fitting gives 40. */
unsigned conmon_client_get_subscription_limit(const conmon_client *client)
{
    if (!client)
        return 0;
    const unsigned table = conmon_subscription_table_get_count(client->remote_subscriptions);
    const unsigned fitting = conmon_control_subscriptions_fitting(client->config.version, sizeof client->rx);
    return table < fitting ? table : fitting;
}

static unsigned subscribes_awaiting_answer(const conmon_client *client)
{
    unsigned n = 0;
    for (unsigned i = 0; client->slots && i < client->num_slots; ++i)
        n += client->slots[i].in_use && client->slots[i].opcode == CONMON_OPCODE_SUBSCRIBE;
    return n;
}

/* Subscribe and Unsubscribe share their checks and their body. */
static aud_error send_subscription_request(conmon_client *client, conmon_client_response_fn callback,
                                           conmon_request_id *id, conmon_channel_type type, const char *device_name,
                                           uint16_t opcode, const char *function)
{
    if (!client)
        return AUD_ERR_INVALIDPARAMETER;
    if (!channel_allowed(client, type)) {
        AUD_ENV_LOG_ERROR(client->env, "%s: not initialised\n", function);
        return AUD_ERR_NOTINITIALISED;
    }
    if (client->state == CONMON_CLIENT_NO_CONNECTION)
        return AUD_ERR_NOTCONN;
    memset(client->tx, 0, sizeof client->tx);
    aud_error e = opcode == CONMON_OPCODE_SUBSCRIBE
                      ? conmon_control_init_subscribe(client->tx, sizeof client->tx, client->config.version, 0, type,
                                                      (uint16_t)client->config.metering_port, device_name)
                      : conmon_control_init_unsubscribe(client->tx, sizeof client->tx, client->config.version, 0,
                                                        type, (uint16_t)client->config.metering_port, device_name);
    if (e != AUD_SUCCESS)
        return e;
    return conmon_client_send_request(client, callback, id);
}

aud_error conmon_client_subscribe(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id,
                                  conmon_channel_type type, const char *device_name)
{
    /* A device already in the table skips the limit. Otherwise held and pending subscriptions
       count together: with a limit of 40, 38 held and 2 pending refuse another, while 37 and 2 let
       it through. A NULL client falls through to the shared check. */
    if (client && !conmon_subscription_table_find(client->remote_subscriptions, type, device_name, 0)
        && conmon_subscription_table_count_in_use(client->remote_subscriptions) + subscribes_awaiting_answer(client)
               >= conmon_client_get_subscription_limit(client)) {
        AUD_ENV_LOG_WARNING(client->env, "%s: %u subscriptions held, no room for %s\n", __func__,
                            conmon_client_get_subscription_limit(client), device_name ? device_name : "");
        return AUD_ERR_NOBUFS;
    }
    return send_subscription_request(client, callback, id, type, device_name, CONMON_OPCODE_SUBSCRIBE, __func__);
}

aud_error conmon_client_unsubscribe(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id,
                                    conmon_channel_type type, const char *device_name)
{
    aud_error e =
        send_subscription_request(client, callback, id, type, device_name, CONMON_OPCODE_UNSUBSCRIBE, __func__);
    /* The entry is cleared as soon as the request has been sent, without waiting for the answer; a
       failed send keeps it. */
    if (e == AUD_SUCCESS) {
        conmon_subscription *sub = conmon_subscription_table_find(client->remote_subscriptions, type, device_name, 0);
        if (sub)
            conmon_subscription_clear(sub);
    }
    return e;
}

aud_error conmon_client_subscribe_global(conmon_client *client, conmon_client_response_fn callback,
                                         conmon_request_id *id, conmon_channel_type type)
{
    aud_error e = conmon_client_subscribe(client, callback, id, type, "");
    /* Set once the request is sent, not once it is answered. Success implies that channel_allowed
       accepted type, so the index is in range. */
    if (e == AUD_SUCCESS)
        client->globally_subscribed[type] = true;
    return e;
}

aud_error conmon_client_send_control_message(conmon_client *client, conmon_client_response_fn callback,
                                             conmon_request_id *id, const char *device_name, uint16_t first_word,
                                             const char *vendor_id, const void *body, size_t body_size,
                                             const uint8_t *device_id)
{
    if (!client || body_size > CONMON_CONTROL_MAX_SEND_BODY)
        return AUD_ERR_INVALIDPARAMETER;
    /* Only an exact "Platform" needs 8 body bytes: 7 give AUD_ERR_MSGSIZE, 8 pass. A NULL
       vendor_id skips the test, as strcmp must not receive it. */
    if (vendor_id && strcmp(vendor_id, "Platform") == 0 && body_size < 8) {
        AUD_ENV_LOG_ERROR(client->env, "%s: message (body) size too small %u\n", __func__, (unsigned)body_size);
        return AUD_ERR_MSGSIZE;
    }
    if (client->state == CONMON_CLIENT_NO_CONNECTION)
        return AUD_ERR_NOTCONN;
    memset(client->tx, 0, sizeof client->tx);
    aud_error e = conmon_control_init_send_message(client->tx, sizeof client->tx, client->config.version, 0,
                                                   CONMON_CHANNEL_TYPE_CONTROL, device_id, device_name, first_word,
                                                   vendor_id, body, body_size);
    if (e != AUD_SUCCESS)
        return e;
    return conmon_client_send_request(client, callback, id);
}
