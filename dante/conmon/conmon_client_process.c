/*
 * Receives what the ConMon service sends and turns it into state changes and callbacks. A
 * processing call reads at most one datagram from the service socket, validates it and splits by
 * status: events refresh the stored names, networks and subscriptions or go to a channel handler,
 * while responses are matched by sequence number to the request slot waiting for them. Completing
 * a slot frees it before its callback runs, so the slot must not be used afterwards. The same call
 * then lets the channel set handle its own sockets.
 */
#include "conmon_client_private.h"

#include "aud_socket.h"
#include "conmon_message.h"

#include <string.h>

/* The connect slot lives outside the slots array and is tried first. Slots not in use are skipped,
   so the late answer to a cancelled request does not match its old slot. */
static conmon_request_slot *find_slot(conmon_client *client, uint16_t seqnum)
{
    if (client->connect_slot.in_use && client->connect_slot.seqnum == seqnum)
        return &client->connect_slot;
    for (unsigned i = 0; client->slots && i < client->num_slots; ++i) {
        if (client->slots[i].in_use && client->slots[i].seqnum == seqnum)
            return &client->slots[i];
    }
    return NULL;
}

static void apply_subscriptions(conmon_client *client, const uint8_t *msg, size_t size)
{
    /* The array lives on this stack frame, so subscriptions_changed must copy the pointers it
       wants to keep. */
    conmon_subscription *changed[CONMON_CLIENT_SUBSCRIPTIONS];
    uint16_t n = 0;
    (void)conmon_subscription_apply_message(client->remote_subscriptions, client->local_subscriptions,
                                            client->tx_metering_enabled, msg, size, changed,
                                            CONMON_CLIENT_SUBSCRIPTIONS, &n);
    if (n && client->subscriptions_changed)
        client->subscriptions_changed(client, n, changed);
}

static void handle_connect_response(conmon_client *client, conmon_request_slot *slot, const uint8_t *msg, size_t size)
{
    const uint16_t status = conmon_control_get_status(msg);
    const uint16_t version = conmon_control_get_version(msg);
    /* This retry cannot loop: the stored version is then below CONMON_CONTROL_VERSION_1400, so a
       second refusal fails this test and reaches the callback as an error. The owner does not hear
       of the first refusal. */
    if (status == CONMON_CONTROL_INVALID_SIZE && client->config.version >= CONMON_CONTROL_VERSION_1400
        && version < CONMON_CONTROL_VERSION_1400 && slot == &client->connect_slot) {
        /* An older service: speak its version. */
        conmon_client_response_fn callback = slot->callback;
        client->config.version = version;
        aud_error e = conmon_client_send_connect(client, callback);
        if (e != AUD_SUCCESS)
            conmon_client_complete(client, slot, e);
        return;
    }
    if (status == CONMON_CONTROL_RESPONSE && slot != &client->connect_slot) {
        AUD_ENV_LOG_WARNING(client->env, "%s: connection handle mismatch, ignoring message!\n", "process_message");
        return;
    }
    aud_error result = conmon_control_status_to_error(status);
    if (status == CONMON_CONTROL_RESPONSE) {
        conmon_connect_response r;
        result = conmon_control_parse_connect_response(msg, size, &r);
        if (result == AUD_SUCCESS) {
            memcpy(client->dante_device_name, r.dante_device_name, sizeof client->dante_device_name);
            memcpy(client->dns_domain_name, r.dns_domain_name, sizeof client->dns_domain_name);
            client->server_flags = r.server_flags;
            client->server_words[0] = r.words[0];
            client->server_words[1] = r.words[1];
            /* Identity and networks must be in place before the update, which reads both. A
               failure there is logged and does not undo the connection. */
            client->local_identity = r.local_identity;
            client->networks = r.networks;
            (void)conmon_client_update_networks(client, "process_message");
            /* The state changes before the slot is completed, so the connect callback already sees
               CONNECTED and can read the device name. */
            conmon_client_set_state(client, CONMON_CLIENT_CONNECTED, "process_message", "manual connection completed");
        }
    }
    conmon_client_complete(client, slot, result);
}

static void handle_response(conmon_client *client, const uint8_t *msg, size_t size)
{
    const uint16_t seqnum = conmon_control_get_seqnum(msg);
    const uint16_t opcode = conmon_control_get_opcode(msg);
    const uint16_t status = conmon_control_get_status(msg);
    conmon_request_slot *slot = find_slot(client, seqnum);
    /* Normal for a request sent without callback and id, or one cancelled meanwhile, hence only a
       debug line. */
    if (!slot) {
        AUD_ENV_LOG_DEBUG(client->env, "%s: Unhandled response seqnum=0x%04x opcode=0x%04x\n", "process_message",
                          seqnum, opcode);
        return;
    }
    /* The request is ended with an error here instead of being left waiting for an answer. */
    if (opcode != slot->opcode) {
        AUD_ENV_LOG_WARNING(client->env, "%s: Response seqnum=0x%04x has opcode 0x%04x, expected 0x%04x\n",
                            "process_message", seqnum, opcode, slot->opcode);
        conmon_client_complete(client, slot, AUD_ERR_INVALIDDATA);
        return;
    }
    switch (opcode) {
    case CONMON_OPCODE_CONNECT:
        handle_connect_response(client, slot, msg, size);
        return;
    case CONMON_OPCODE_SUBSCRIBE:
        /* A response of 10 bytes still completes with success but leaves the tables alone.
           Otherwise the request's own callback runs first, then the list is applied, then
           subscriptions_changed may run. */
        if (status == CONMON_CONTROL_RESPONSE && size >= 11) {
            conmon_client_complete(client, slot, AUD_SUCCESS);
            apply_subscriptions(client, msg, size);
            return;
        }
        conmon_client_complete(client, slot, status == CONMON_CONTROL_RESPONSE ? AUD_SUCCESS
                                                                               : conmon_control_status_to_error(status));
        return;
    case CONMON_OPCODE_ENABLE_TX_METERING:
        if (status == CONMON_CONTROL_RESPONSE)
            client->tx_metering_enabled = true;
        break;
    /* The name is stored without calling device_name_changed. If a change event with the same name
       follows, handle_event finds nothing new, so the owner has only the request's callback to go
       by. */
    case CONMON_OPCODE_SET_DANTE_DEVICE_NAME:
        if (status == CONMON_CONTROL_RESPONSE)
            (void)conmon_control_parse_device_name(msg, size, client->dante_device_name);
        break;
    case CONMON_OPCODE_NULL:
        /* A keepalive answer on the connect slot just clears it, with no callback; one on an
           ordinary slot completes its request below. */
        if (slot == &client->connect_slot) {
            memset(slot, 0, sizeof *slot);
            return;
        }
        break;
    default:
        break;
    }
    conmon_client_complete(client, slot, conmon_control_status_to_error(status));
}

static void handle_channel_message(conmon_client *client, const uint8_t *msg, size_t size)
{
    conmon_channel_event ev;
    /* Type and index come from the message and select an entry in handlers, so they are checked
       before the lookup. The carried message gets its own validation before a handler sees it. */
    if (conmon_control_parse_channel_message(msg, size, &ev) != AUD_SUCCESS || ev.channel_type >= CONMON_NUM_CHANNEL_TYPES
        || ev.handler_index >= CONMON_CLIENT_NUM_HANDLERS)
        return;
    conmon_client_handler_fn handler = client->handlers[ev.channel_type][ev.handler_index];
    if (!handler || conmon_message_validate(ev.message, ev.message_size) != AUD_SUCCESS)
        return;
    /* ev is a local, so named_event may point at it only while the handler runs and is reset right
       after. For a plain channel message it stays NULL. */
    client->named_event = conmon_control_get_opcode(msg) == CONMON_OPCODE_NAMED_CHANNEL_MESSAGE ? &ev : NULL;
    handler(client, ev.channel_type, ev.handler_index, ev.message, conmon_message_get_body(ev.message));
    client->named_event = NULL;
}

static void handle_event(conmon_client *client, const uint8_t *msg, size_t size)
{
    /* Cases must leave by break, as a return would keep this flag set. */
    client->in_event = true;
    switch (conmon_control_get_opcode(msg)) {
    case CONMON_OPCODE_NETWORKS_CHANGED: {
        conmon_networks n;
        /* A block equal to the stored one is ignored, which spares the rebuild and the callback. A
           new one is stored first because the update reads client->networks; networks_changed runs
           even when that update fails. */
        if (conmon_control_parse_networks(msg, size, &n) == AUD_SUCCESS && !conmon_networks_equal(&n, &client->networks)) {
            client->networks = n;
            (void)conmon_client_update_networks(client, "handle_event");
            if (client->networks_changed)
                client->networks_changed(client);
        }
        break;
    }
    case CONMON_OPCODE_DANTE_DEVICE_NAME_CHANGED: {
        char name[CONMON_NAME_SIZE];
        if (conmon_control_parse_device_name(msg, size, name) == AUD_SUCCESS
            && strcmp(name, client->dante_device_name) != 0) {
            memcpy(client->dante_device_name, name, sizeof name);
            if (client->device_name_changed)
                client->device_name_changed(client);
        }
        break;
    }
    case CONMON_OPCODE_DNS_DOMAIN_NAME_CHANGED: {
        char domain[CONMON_DOMAIN_SIZE];
        if (conmon_control_parse_dns_domain_name(msg, size, domain) == AUD_SUCCESS
            && strcmp(domain, client->dns_domain_name) != 0) {
            memcpy(client->dns_domain_name, domain, sizeof domain);
            if (client->domain_name_changed)
                client->domain_name_changed(client);
        }
        break;
    }
    case CONMON_OPCODE_SUBSCRIPTIONS_CHANGED:
        apply_subscriptions(client, msg, size);
        break;
    case CONMON_OPCODE_CHANNEL_MESSAGE:
    case CONMON_OPCODE_NAMED_CHANNEL_MESSAGE:
        handle_channel_message(client, msg, size);
        break;
    default:
        break;
    }
    client->in_event = false;
}

/* A datagram longer than the receive buffer arrived cut short: the service
 * is there, only this message cannot be read. A response completes its
 * request with 31 MSGSIZE, so that the owner learns what became of it;
 * anything else is dropped. */
static void drop_oversized(conmon_client *client, const uint8_t *msg, size_t size)
{
    /* process_message does not see a truncated message, so the head is checked here before its
       fields are read. The top four version bits must be 1: 0x1500 >> 12 gives 1 and passes,
       0x2000 gives 2 and is dropped. */
    if (size < CONMON_CONTROL_HEAD_SIZE || (conmon_control_get_version(msg) >> 12) != 1) {
        AUD_ENV_LOG_WARNING(client->env, "%s: dropped a message of more than %u bytes\n", "process_message",
                            (unsigned)sizeof client->rx);
        return;
    }
    const uint16_t opcode = conmon_control_get_opcode(msg);
    AUD_ENV_LOG_WARNING(client->env, "%s: dropped a message of %u bytes (opcode 0x%04x), more than %u\n",
                        "process_message", conmon_control_get_length(msg), opcode, (unsigned)sizeof client->rx);
    /* An event answers no request; going on could end an unrelated one whose sequence number
       happens to be equal. */
    if (conmon_control_get_status(msg) == CONMON_CONTROL_EVENT)
        return;
    conmon_request_slot *slot = find_slot(client, conmon_control_get_seqnum(msg));
    if (slot && slot->opcode == opcode)
        conmon_client_complete(client, slot, AUD_ERR_MSGSIZE);
}

static aud_error process_message(conmon_client *client, const uint8_t *msg, size_t size)
{
    /* The error returned for a bad datagram is discarded by conmon_client_process_sockets, so it
       does not fail the whole call. */
    const uint16_t fault = conmon_control_validate(msg, size);
    if (fault != 0) {
        AUD_ENV_LOG_WARNING(client->env, "%s: Error validating: %s!\n", __func__, conmon_control_status_name(fault));
        return AUD_ERR_INVALIDDATA;
    }
    if (conmon_control_get_status(msg) == CONMON_CONTROL_EVENT)
        handle_event(client, msg, size);
    else
        handle_response(client, msg, size);
    return AUD_SUCCESS;
}

aud_error conmon_client_process_sockets(conmon_client *client, const aud_socket_set *set, aud_timeval *next_timeout)
{
    if (!client)
        return AUD_ERR_INVALIDPARAMETER;
    if (client->socket != AUD_SOCKET_INVALID && (!set || aud_socket_set_contains(set, client->socket))) {
        size_t len = sizeof client->rx;
        aud_error e = aud_socket_recv(client->socket, client->rx, &len);
        if (e == AUD_SUCCESS) {
            (void)process_message(client, client->rx, len);
        } else if (e == AUD_ERR_MSGSIZE) {
            drop_oversized(client, client->rx, len);
        } else if (e == AUD_ERR_INTERRUPTED) {
            return e;
        } else if (e == AUD_ERR_TIMEDOUT) {
            /* nothing waiting */
        } else if ((e == AUD_ERR_CONNREFUSED || e == AUD_ERR_CONNRESET) && client->state == CONMON_CLIENT_CONNECTING) {
            /* On a datagram socket a refusal by the peer's port can show up at a later receive, so
               it ends a pending connect here. In other states the same error is returned by the
               branch below. */
            AUD_ENV_LOG_ERROR(client->env, "%s: Got a CONNREFUSED while waiting for a connect response, aborting connect\n",
                              __func__);
            /* Copied because closing forgets the connection while the callback is still needed.
               The callback gets the address of the real connect slot as id and runs last, since it
               may reconnect. The call returns success because the callback carries the error. */
            conmon_request_slot slot = client->connect_slot;
            conmon_client_close(client, false);
            if (client->sockets_changed)
                client->sockets_changed(client);
            if (slot.callback)
                slot.callback(client, &client->connect_slot, e);
            return AUD_SUCCESS;
        } else {
            aud_errbuf eb;
            AUD_ENV_LOG_ERROR(client->env, "%s: Error reading socket %d: %s\n", __func__, client->socket,
                              aud_error_message(e, eb));
            return e;
        }
    }
    /* Reached even when the service socket had nothing to read, so channel traffic does not wait
       for the service. */
    if (client->channels) {
        aud_error e = conmon_channel_set_process(client->channels, set);
        if (e != AUD_SUCCESS) {
            aud_errbuf eb;
            AUD_ENV_LOG_ERROR(client->env, "%s: Error processing channels: %s\n", __func__, aud_error_message(e, eb));
            return e;
        }
    }
    if (next_timeout)
        memset(next_timeout, 0, sizeof *next_timeout);
    return AUD_SUCCESS;
}

aud_error conmon_client_process(conmon_client *client)
{
    return conmon_client_process_sockets(client, NULL, NULL);
}

aud_error conmon_client_get_next_timeout(conmon_client *client, aud_timeval *timeout)
{
    if (!client || !timeout)
        return AUD_ERR_INVALIDPARAMETER;
    memset(timeout, 0, sizeof *timeout);
    return AUD_SUCCESS;
}

aud_error conmon_client_get_sockets(conmon_client *client, aud_socket_set *set)
{
    if (!client || !set)
        return AUD_ERR_INVALIDPARAMETER;
    if (client->socket == AUD_SOCKET_INVALID)
        return AUD_ERR_INVALIDSTATE;
    /* The test lets the owner pass a set that already holds the socket without adding it twice. */
    if (!aud_socket_set_contains(set, client->socket)) {
        aud_error e = aud_socket_set_add(set, client->socket);
        if (e != AUD_SUCCESS)
            return e;
    }
    return client->channels ? conmon_channel_set_get_sockets(client->channels, set) : AUD_SUCCESS;
}
