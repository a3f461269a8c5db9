/*
 * Ties the client to its own channel set and to the PC's network interfaces. The set is created
 * from the client's configuration and passes arriving messages back through the handler table.
 * After a new networks block has been stored in the client, the update step looks up one interface
 * record per network and then brings the channel set in line. The getters read what that step left
 * behind.
 */
#include "conmon_client_private.h"

#include "aud_interface.h"

#include <string.h>

/* The channel set hands over what arrived on the client's own sockets; the
 * handler registered for (type, index) gets it as from the service. */
void conmon_client_channel_message(void *context, conmon_channel_type type, uint16_t index, const uint8_t *message,
                                   uint16_t message_size)
{
    conmon_client *client = context;
    (void)message_size; /* the set passes whole messages only */
    /* Both values index the handler table, so out-of-range ones are dropped first; index 2, for
       instance, is refused because each type has two handlers. */
    if (type >= CONMON_NUM_CHANNEL_TYPES || index >= CONMON_CLIENT_NUM_HANDLERS)
        return;
    conmon_client_handler_fn handler = client->handlers[type][index];
    if (handler)
        handler(client, type, index, message, conmon_message_get_body(message));
}

aud_error conmon_client_new_channels(conmon_client *client)
{
    conmon_channel_config cc;
    memset(&cc, 0, sizeof cc);
    cc.channel_type_mask = client->config.channel_mask;
    cc.metering_port = (uint16_t)client->config.metering_port;
    cc.vendor_broadcast_group = client->config.vendor_broadcast_group;
    cc.keep_going = client->config.keep_going != 0;
    /* The configuration holds 32-bit limits and the cast keeps 16 bits: 65537 would arrive as 1,
       so limits must stay within 65535. */
    for (unsigned t = 0; t < CONMON_NUM_CHANNEL_TYPES; t++)
        cc.limits[t] = (uint16_t)client->config.message_limit[t];
    return conmon_channel_set_new(client->env, &cc, conmon_client_channel_message, client, &client->channels);
}

aud_error conmon_client_update_networks(conmon_client *client, const char *function)
{
    aud_error result = AUD_SUCCESS;
    aud_errbuf eb;
    /* Clearing first matters when networks disappear: a record left with index 0 is what
       conmon_client_get_interface reports as NULL. */
    memset(client->interfaces, 0, sizeof client->interfaces);
    for (unsigned n = 0; n < client->networks.count && n < CONMON_MAX_NETWORKS; n++) {
        const uint32_t index = client->networks.networks[n].interface_index;
        if (!index)
            continue;
        /* A failed lookup wipes its record and the loop goes on, so the other networks still get
           theirs. The first error is kept and ends the function before the channel set is touched. */
        aud_error e = aud_interface_get_by_index(&client->interfaces[n], index);
        if (e != AUD_SUCCESS) {
            memset(&client->interfaces[n], 0, sizeof client->interfaces[n]);
            if (result == AUD_SUCCESS)
                result = e;
        }
    }
    if (result != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Error initialising interfaces: %s\n", function,
                          aud_error_message(result, eb));
        return result;
    }
    if (!client->channels)
        return AUD_SUCCESS;
    conmon_channel_set_set_local_identity(client->channels, &client->local_identity);
    (void)conmon_channel_set_update_networks(client->channels, &client->networks);
    aud_error e = conmon_channel_set_init_tx_sockets(client->channels);
    if (e != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(client->env, "%s: Error initialising channel sockets: %s\n", function,
                          aud_error_message(e, eb));
        return e;
    }
    return AUD_SUCCESS;
}

const aud_interface *conmon_client_get_interface(const conmon_client *client, unsigned network)
{
    if (!client || network >= CONMON_MAX_NETWORKS || network >= client->networks.count)
        return NULL;
    return client->interfaces[network].index ? &client->interfaces[network] : NULL;
}

uint16_t conmon_client_get_channel_port(const conmon_client *client, conmon_channel_type type)
{
    return client ? conmon_channel_set_get_port(client->channels, type) : 0;
}
