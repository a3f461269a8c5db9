/*
 * Manages the life of a ConMon client: configuration, creation, connecting to the service,
 * teardown and access to its state. A configuration is copied into the client,
 * conmon_client_connect opens a non-blocking socket and sends the connect request, and
 * conmon_client_close brings the client back to a state from which it can connect again. Request
 * slots, subscriptions, networks and the channel set all hang off the client record, so teardown
 * has to follow a fixed order. The sockets are left to the application to wait on.
 */
#include "conmon_client_private.h"

#include "aud_socket.h"

#include <stdlib.h>
#include <string.h>

const char *conmon_client_state_to_string(conmon_client_state state)
{
    switch (state) {
    case CONMON_CLIENT_NO_CONNECTION: return "NO_CONNECTION";
    case CONMON_CLIENT_CONNECTING: return "CONNECTING";
    case CONMON_CLIENT_CONNECTED: return "CONNECTED";
    case CONMON_CLIENT_RECONNECT_PENDING: return "RECONNECT_PENDING";
    }
    return "???";
}

/* The length is checked before anything is written, which is what makes the strcpy below fit. The
   server address stays zeroed here, and conmon_client_connect fills in the loopback address if
   none is set by then. */
static aud_error config_init(conmon_client_config *config, const char *name)
{
    if (!name || strlen(name) > CONMON_NAME_MAX_LENGTH)
        return AUD_ERR_INVALIDPARAMETER;
    memset(config, 0, sizeof *config);
    strcpy(config->name, name);
    config->version = CONMON_CONTROL_VERSION;
    config->channel_mask = CONMON_CLIENT_DEFAULT_CHANNEL_MASK;
    return AUD_SUCCESS;
}

/* The caller owns the result and releases it with conmon_client_config_delete. The output pointer
   is written only on success. */
aud_error conmon_client_config_new(const char *name, conmon_client_config **out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_client_config *c = calloc(1, sizeof *c);
    if (!c)
        return AUD_ERR_NOMEMORY;
    aud_error e = config_init(c, name);
    if (e != AUD_SUCCESS) {
        free(c);
        return e;
    }
    *out = c;
    return AUD_SUCCESS;
}

void conmon_client_config_delete(conmon_client_config *config)
{
    free(config);
}

/* An address that is already set keeps its host and changes only its port. Port 0 is accepted here
   and replaced by the default port when connecting. */
void conmon_client_config_set_server_port(conmon_client_config *config, uint16_t port)
{
    if (!config)
        return;
    if (!aud_socket_address_is_set(&config->server))
        aud_socket_address_from_string(&config->server, AUD_AF_INET, "127.0.0.1", port);
    else
        aud_socket_address_set_port(&config->server, port);
}

aud_error conmon_client_new(aud_env *env, conmon_client **out, const char *name)
{
    /* This can live on the stack because conmon_client_new_config copies the whole record. */
    conmon_client_config config;
    aud_error e = config_init(&config, name);
    if (e != AUD_SUCCESS)
        return e;
    return conmon_client_new_config(env, &config, out);
}

aud_error conmon_client_new_config(aud_env *env, const conmon_client_config *config, conmon_client **out)
{
    if (!env || !config || !out)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_client *c = calloc(1, sizeof *c);
    if (!c)
        return AUD_ERR_NOMEMORY;
    c->env = env;
    c->config = *config;
    /* The configuration may have been filled in by the caller, so the copied name is cut off at
       the last byte to guarantee a terminator. */
    c->config.name[CONMON_NAME_SIZE - 1] = '\0';
    /* Must be set before the first possible conmon_client_delete below, because
       conmon_client_close takes any other value for an open socket. */
    c->socket = AUD_SOCKET_INVALID;
    c->state = CONMON_CLIENT_NO_CONNECTION;
    c->next_seqnum = 1;
    c->num_slots = CONMON_CLIENT_NUM_SLOTS;
    c->last_slot = CONMON_CLIENT_NUM_SLOTS - 1;
    c->remote_subscriptions = conmon_subscription_table_new(CONMON_CLIENT_SUBSCRIPTIONS);
    c->local_subscriptions = conmon_subscription_table_new(CONMON_CLIENT_SUBSCRIPTIONS);
    /* One test covers both allocations; the delete releases whichever of them succeeded. */
    if (!c->remote_subscriptions || !c->local_subscriptions) {
        conmon_client_delete(c);
        return AUD_ERR_NOMEMORY;
    }
    aud_error e = conmon_client_new_channels(c);
    if (e != AUD_SUCCESS) {
        conmon_client_delete(c);
        return e;
    }
    *out = c;
    return AUD_SUCCESS;
}

aud_error conmon_client_delete(conmon_client *client)
{
    if (!client)
        return AUD_ERR_INVALIDPARAMETER;
    /* Has to come first: closing still sends on the socket, clears the slots and the remote
       subscriptions, and updates the channels' networks, all of which are freed below. */
    conmon_client_close(client, true);
    conmon_subscription_table_delete(client->remote_subscriptions);
    conmon_subscription_table_delete(client->local_subscriptions);
    conmon_channel_set_delete(client->channels);
    free(client->slots);
    free(client);
    return AUD_SUCCESS;
}

/* Setting the current state again does nothing, so the log shows only real transitions. The client
   must not be NULL. */
void conmon_client_set_state(conmon_client *client, conmon_client_state state, const char *function,
                             const char *reason)
{
    if (client->state == state)
        return;
    AUD_ENV_LOG_INFO(client->env, "%s(%s): %s->%s (%s)\n", function, client->config.name,
                     conmon_client_state_to_string(client->state), conmon_client_state_to_string(state), reason);
    client->state = state;
}

/* Returns the current number and advances it, skipping 0 on overflow: after 65535 the increment
   gives 0, which becomes 1. */
uint16_t conmon_client_take_seqnum(conmon_client *client)
{
    const uint16_t s = client->next_seqnum;
    client->next_seqnum = (uint16_t)(s + 1);
    if (client->next_seqnum == 0)
        client->next_seqnum = 1;
    return s;
}

/* Success means that the connect request was sent and the state is CONNECTING, not that the
   service has answered. Failures leave the state at NO_CONNECTION, so the call can be repeated. */
aud_error conmon_client_connect(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id)
{
    if (!client)
        return AUD_ERR_INVALIDPARAMETER;
    if (client->state != CONMON_CLIENT_NO_CONNECTION) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Invalid state (Already connecting / connected)\n", __func__);
        return AUD_ERR_INVALIDSTATE;
    }
    if (client->socket != AUD_SOCKET_INVALID) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Already connected\n", __func__);
        return AUD_ERR_ISCONN;
    }
    /* Allocated on the first connect and kept across disconnects; closing only zeroes the slots,
       and conmon_client_delete frees them. */
    if (!client->slots) {
        client->slots = calloc(client->num_slots, sizeof *client->slots);
        if (!client->slots)
            return AUD_ERR_NOMEMORY;
    }
    if (!aud_socket_address_is_set(&client->config.server)) {
        aud_error e = aud_socket_address_from_string(&client->config.server, AUD_AF_INET, "127.0.0.1",
                                                     CONMON_CLIENT_DEFAULT_PORT);
        if (e != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(client->env, "%s: Unknown address %s port %u\n", __func__, "127.0.0.1",
                              CONMON_CLIENT_DEFAULT_PORT);
            return e;
        }
    }
    /* Covers a configuration whose address was set with port 0. */
    if (aud_socket_address_get_port(&client->config.server) == 0)
        aud_socket_address_set_port(&client->config.server, CONMON_CLIENT_DEFAULT_PORT);

    aud_error e = aud_socket_open_connected(&client->socket, &client->config.server);
    if (e != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Error initialising socket\n", __func__);
        return e;
    }
    /* A blocking socket would stall the owner's loop in every read. */
    e = aud_socket_set_blocking(client->socket, false);
    if (e != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Could not set conmon socket %d to non-blocking\n", __func__,
                          client->socket);
        /* Each failure from here on closes the socket, since one left open would make the next
           attempt end with AUD_ERR_ISCONN. */
        aud_socket_close(&client->socket);
        return e;
    }
    AUD_ENV_LOG_DEBUG(client->env, "%s: No event loop in env, assuming application is managing sockets\n", __func__);
    /* The connect request has a single slot of its own, so a second one cannot be started while it
       is taken. conmon_client_close frees it. */
    if (client->connect_slot.in_use) {
        aud_socket_close(&client->socket);
        return AUD_ERR_INVALIDSTATE;
    }
    e = conmon_client_send_connect(client, callback);
    if (e != AUD_SUCCESS) {
        aud_socket_close(&client->socket);
        return e;
    }
    /* The id is the address of a slot inside the client, so it must not be used after the client
       is deleted, and closing zeroes what it points to. */
    if (id)
        *id = &client->connect_slot;
    conmon_client_set_state(client, CONMON_CLIENT_CONNECTING, __func__, "connect sent");
    return AUD_SUCCESS;
}

/* Shared by disconnect and delete, and also valid without an open socket, when only the records
   are reset. Outstanding requests are wiped without a callback being called here. The local
   subscription table is left as it is. */
void conmon_client_close(conmon_client *client, aud_bool send_disconnect)
{
    if (client->socket != AUD_SOCKET_INVALID) {
        client->networks.count = 0;
        /* The disconnect message is a bare header, sent as a best effort with its result ignored.
           A sequence number is used up only when send_disconnect is true, because the condition
           stops early otherwise. */
        if (send_disconnect
            && conmon_control_init_head(client->tx, sizeof client->tx, client->config.version,
                                        conmon_client_take_seqnum(client), CONMON_OPCODE_DISCONNECT) == AUD_SUCCESS)
            (void)aud_socket_send(client->socket, client->tx, conmon_control_get_length(client->tx));
        aud_socket_close(&client->socket);
    }
    if (client->slots)
        memset(client->slots, 0, client->num_slots * sizeof *client->slots);
    client->slots_in_use = 0;
    memset(client->globally_subscribed, 0, sizeof client->globally_subscribed);
    memset(client->dante_device_name, 0, sizeof client->dante_device_name);
    /* Must precede the channel update below, which takes this zeroed block with its count of 0 as
       the new networks. */
    memset(&client->networks, 0, sizeof client->networks);
    memset(&client->local_identity, 0, sizeof client->local_identity);
    memset(client->interfaces, 0, sizeof client->interfaces);
    /* Without networks the channels hold no membership. */
    if (client->channels)
        (void)conmon_channel_set_update_networks(client->channels, &client->networks);
    if (client->remote_subscriptions)
        conmon_subscription_table_clear(client->remote_subscriptions);
    /* The function name and reason in the log are fixed text, so they read the same when the close
       comes from conmon_client_delete. */
    conmon_client_set_state(client, CONMON_CLIENT_NO_CONNECTION, "conmon_client_disconnect",
                            "manual connection disconnected");
    /* Clears in_use, without which the next conmon_client_connect would be refused. */
    memset(&client->connect_slot, 0, sizeof client->connect_slot);
}

void conmon_client_disconnect(conmon_client *client)
{
    if (!client)
        return;
    AUD_ENV_LOG_DEBUG(client->env, "%s: disconnecting\n", __func__);
    conmon_client_close(client, true);
}

conmon_client_state conmon_client_get_state(const conmon_client *client)
{
    return client ? client->state : CONMON_CLIENT_NO_CONNECTION;
}

aud_socket conmon_client_get_socket(const conmon_client *client)
{
    return client ? client->socket : AUD_SOCKET_INVALID;
}

/* Gives NULL in every state but CONNECTED. The pointer leads into the client, and closing blanks
   the name there. */
const char *conmon_client_get_dante_device_name(const conmon_client *client)
{
    return client && client->state == CONMON_CLIENT_CONNECTED ? client->dante_device_name : NULL;
}

/* Unlike the device name, this does not depend on the connection state. */
const char *conmon_client_get_dns_domain_name(const conmon_client *client)
{
    return client ? client->dns_domain_name : NULL;
}

/* Points at the client's live record, not a snapshot: closing zeroes it in place, so a caller that
   needs the values longer must copy them. */
const conmon_networks *conmon_client_get_networks(const conmon_client *client)
{
    return client ? &client->networks : NULL;
}

const conmon_instance_id *conmon_client_get_local_identity(const conmon_client *client)
{
    return client ? &client->local_identity : NULL;
}

const conmon_subscription *conmon_client_get_subscription(conmon_client *client, conmon_channel_type type,
                                                          const char *device_name)
{
    return client ? conmon_subscription_table_find(client->remote_subscriptions, type, device_name, 0) : NULL;
}

/* Gives NULL whenever the client has no named event set. */
const char *conmon_client_get_event_sender_name(const conmon_client *client)
{
    return client && client->named_event ? client->named_event->sender_name : NULL;
}

unsigned conmon_client_get_requests_in_use(const conmon_client *client)
{
    return client ? client->slots_in_use : 0;
}

/* Only looks at the number; conmon_client_take_seqnum is what uses it up. */
uint16_t conmon_client_get_next_seqnum(const conmon_client *client)
{
    return client ? client->next_seqnum : 0;
}

/* Turns 0 into 1, keeping the same rule as the wrap in conmon_client_take_seqnum. */
void conmon_client_set_next_seqnum(conmon_client *client, uint16_t seqnum)
{
    if (client)
        client->next_seqnum = seqnum ? seqnum : 1;
}

void *conmon_client_get_context(const conmon_client *client)
{
    return client ? client->context : NULL;
}

void conmon_client_set_context(conmon_client *client, void *context)
{
    if (client)
        client->context = context;
}

/* Generates one setter per callback member. Each stores the function given, replacing the earlier
   one, and ignores a NULL client. */
#define CONMON_CLIENT_SETTER(fn_name, member, type)     \
    void fn_name(conmon_client *client, type fn)        \
    {                                                   \
        if (client)                                     \
            client->member = fn;                        \
    }
CONMON_CLIENT_SETTER(conmon_client_set_sockets_changed_callback, sockets_changed, conmon_client_event_fn)
CONMON_CLIENT_SETTER(conmon_client_set_networks_changed_callback, networks_changed, conmon_client_event_fn)
CONMON_CLIENT_SETTER(conmon_client_set_dante_device_name_changed_callback, device_name_changed, conmon_client_event_fn)
CONMON_CLIENT_SETTER(conmon_client_set_dns_domain_name_changed_callback, domain_name_changed, conmon_client_event_fn)
CONMON_CLIENT_SETTER(conmon_client_set_subscriptions_changed_callback, subscriptions_changed,
                     conmon_client_subscriptions_fn)
