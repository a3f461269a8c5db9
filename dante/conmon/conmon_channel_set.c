/*
 * Builds a set of receiving channels from a type mask and passes network changes, socket waits and
 * reads on to them. Creation opens the channels, but the interfaces become known only through
 * conmon_channel_set_update_networks, so that call has to come before
 * conmon_channel_set_init_tx_sockets can choose a multicast interface. After that the owner
 * alternates between waiting on the sockets from conmon_channel_set_get_sockets and calling
 * conmon_channel_set_process.
 */
#include "conmon_channel_private.h"

#include <stdlib.h>
#include <string.h>

static uint16_t conmon_limit_of(const conmon_channel_config *config, conmon_channel_type type)
{
    return config->limits[type] ? config->limits[type] : CONMON_CHANNEL_DEFAULT_LIMIT;
}

/* The slot is filled only on success, so after a failure it stays NULL and the other functions
   treat the type as not served. One multicast channel is enough to make the set need transmit
   sockets. */
static aud_error conmon_channel_set_add(conmon_channel_set *set, const conmon_channel_config *config,
                                        conmon_channel_type type, uint16_t mode, const aud_socket_address *address,
                                        conmon_channel_handler handler, void *context)
{
    conmon_channel *channel = NULL;
    aud_error result = conmon_channel_new(set, type, mode, address, 0, conmon_limit_of(config, type), handler,
                                          context, &channel);
    if (result == AUD_SUCCESS) {
        set->channels[type] = channel;
        if (mode == CONMON_CHANNEL_MODE_REMOTE_MULTICAST)
            set->tx_sockets_needed = 1;
    }
    return result;
}

aud_error conmon_channel_set_new(aud_env *env, const conmon_channel_config *config, conmon_channel_handler handler,
                                 void *context, conmon_channel_set **set_out)
{
    static const char fn[] = "conmon_channel_set_new";
    if (!env || !config || !set_out)
        return AUD_ERR_INVALIDPARAMETER;
    *set_out = NULL;
    conmon_channel_set *set = calloc(1, sizeof *set);
    if (!set)
        return AUD_ERR_NOMEMORY;
    set->env = env;
    /* This must come before any step that can fail, because the failure path runs
       conmon_channel_set_delete, which closes every entry. */
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++)
        set->tx_sockets[n] = AUD_SOCKET_INVALID;

    uint32_t mask = config->channel_type_mask;
    aud_error result = AUD_SUCCESS;
    /* The mask has one bit per type number: 0x22 has bits 1 and 5 set, so it opens the metering
       and serial channels and skips vendor broadcast. */
    if (mask & (1u << CONMON_CHANNEL_TYPE_METERING)) {
        aud_socket_address any;
        aud_socket_address_init_any(&any, AUD_AF_INET, config->metering_port);
        result = conmon_channel_set_add(set, config, CONMON_CHANNEL_TYPE_METERING, CONMON_CHANNEL_MODE_REMOTE_ANYCAST,
                                        &any, handler, context);
        if (result != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(env, "%s: error creating the metering channel: %s", fn,
                              aud_error_get_name(result) ? aud_error_get_name(result) : "?");
            /* With keep_going the error is only logged, the metering slot stays NULL and the
               remaining types are still tried. */
            if (!config->keep_going)
                goto fail;
            result = AUD_SUCCESS;
        }
    }
    if (mask & (1u << CONMON_CHANNEL_TYPE_SERIAL)) {
        aud_socket_address group;
        aud_socket_address_from_string(&group, AUD_AF_INET, CONMON_CHANNEL_SERIAL_GROUP, CONMON_CHANNEL_SERIAL_PORT);
        result = conmon_channel_set_add(set, config, CONMON_CHANNEL_TYPE_SERIAL, CONMON_CHANNEL_MODE_REMOTE_MULTICAST,
                                        &group, handler, context);
        if (result != AUD_SUCCESS)
            goto fail;
    }
    if (mask & (1u << CONMON_CHANNEL_TYPE_VENDOR_BROADCAST)) {
        aud_socket_address group;
        aud_socket_address_init(&group, config->vendor_broadcast_group, CONMON_CHANNEL_VENDOR_BROADCAST_PORT);
        /* A group that is not multicast, such as 0, gives no vendor broadcast channel and no
           error. */
        if (aud_socket_address_is_multicast(&group)) {
            result = conmon_channel_set_add(set, config, CONMON_CHANNEL_TYPE_VENDOR_BROADCAST,
                                            CONMON_CHANNEL_MODE_REMOTE_MULTICAST, &group, handler, context);
            if (result != AUD_SUCCESS)
                goto fail;
        }
    }
    *set_out = set;
    return AUD_SUCCESS;

/* Deletes the channels opened so far; the caller's pointer was already set to NULL above. */
fail:
    conmon_channel_set_delete(set);
    return result;
}

void conmon_channel_set_delete(conmon_channel_set *set)
{
    if (!set)
        return;
    /* The channels hold a pointer back to the set, so they go before its memory is freed. */
    for (unsigned t = 0; t < CONMON_NUM_CHANNEL_TYPES; t++)
        conmon_channel_delete(set->channels[t]);
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++)
        aud_socket_close(&set->tx_sockets[n]);
    free(set);
}

/* A NULL set counts as empty, since the loop condition fails at once. */
aud_bool conmon_channel_set_is_empty(const conmon_channel_set *set)
{
    for (unsigned t = 0; set && t < CONMON_NUM_CHANNEL_TYPES; t++) {
        if (set->channels[t])
            return 0;
    }
    return 1;
}

/* The port is read back from the socket, so a metering channel configured with port 0 reports the
   port it was really given. A failed query also gives 0. */
uint16_t conmon_channel_set_get_port(const conmon_channel_set *set, conmon_channel_type channel_type)
{
    if (!set || channel_type >= CONMON_NUM_CHANNEL_TYPES || !set->channels[channel_type])
        return 0;
    aud_socket_address local;
    if (aud_socket_get_local_address(set->channels[channel_type]->sock, &local) != AUD_SUCCESS)
        return 0;
    return aud_socket_address_get_port(&local);
}

void conmon_channel_set_set_local_identity(conmon_channel_set *set, const conmon_instance_id *identity)
{
    if (set && identity)
        set->local_identity = *identity;
}

aud_error conmon_channel_set_update_networks(conmon_channel_set *set, const conmon_networks *networks)
{
    if (!set || !networks)
        return AUD_ERR_INVALIDPARAMETER;
    aud_error result = AUD_SUCCESS;
    set->networks = *networks;
    /* The count comes from the caller, and later loops use it to index arrays of this size. */
    if (set->networks.count > CONMON_MAX_NETWORKS)
        set->networks.count = CONMON_MAX_NETWORKS;
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++) {
        aud_interface *iface = &set->interfaces[n];
        /* Networks past the count get index 0. With a count of 1, only network 0 keeps an
           interface and the records of the others are zeroed, which removes them from use. */
        uint32_t index = n < set->networks.count ? set->networks.networks[n].interface_index : 0;
        memset(iface, 0, sizeof *iface);
        if (!index)
            continue;
        if (aud_interface_get_by_index(iface, index) != AUD_SUCCESS) {
            /* Clearing again makes sure a failed lookup leaves index 0, which
               conmon_channel_set_init_tx_sockets skips. The error is remembered while the loop
               goes on to the other networks. */
            memset(iface, 0, sizeof *iface);
            result = AUD_ERR_NOTFOUND;
        }
        /* A network whose interface changed needs its transmit interface set again. */
        set->tx_interface_set[n] = 0;
    }
    /* Runs after the loop above so that each channel sees the new records of all networks at once. */
    for (unsigned t = 0; t < CONMON_NUM_CHANNEL_TYPES; t++) {
        if (set->channels[t])
            conmon_channel_update_memberships(set->channels[t]);
    }
    return result;
}

/* Can be called again after each networks update: sockets already open are kept, and only networks
   whose flag is clear get their multicast interface set. */
aud_error conmon_channel_set_init_tx_sockets(conmon_channel_set *set)
{
    static const char fn[] = "conmon_channel_set_init_tx_sockets";
    if (!set)
        return AUD_ERR_INVALIDPARAMETER;
    if (!set->tx_sockets_needed)
        return AUD_SUCCESS;
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++) {
        if (aud_socket_is_valid(set->tx_sockets[n]))
            continue;
        aud_error result = aud_socket_open_udp(&set->tx_sockets[n], AUD_AF_INET);
        if (result != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(set->env, "%s: Error initialising tx multicast socket on interface %d: %s", fn, (int)n,
                              aud_error_get_name(result) ? aud_error_get_name(result) : "?");
            /* Closes the sockets opened earlier as well and clears their flags, so a later call
               starts from nothing instead of from a partial set. */
            for (unsigned k = 0; k < CONMON_MAX_NETWORKS; k++) {
                aud_socket_close(&set->tx_sockets[k]);
                set->tx_interface_set[k] = 0;
            }
            return result;
        }
        set->tx_interface_set[n] = 0;
    }
    for (unsigned n = 0; n < CONMON_MAX_NETWORKS; n++) {
        const aud_interface *iface = &set->interfaces[n];
        /* A network that is not ready yet is no error; its socket stays open and the next call
           tries it again. */
        if (!iface->index || !iface->up || !aud_socket_address_is_set(&iface->ip))
            continue;
        if (set->tx_interface_set[n]) {
            AUD_ENV_LOG_DEBUG(set->env, "%s: Already set multicast interface for network %d", fn, (int)n);
            continue;
        }
        /* A failure here is not reported. The flag stays clear, so the next call retries. */
        if (aud_socket_set_multicast_interface(set->tx_sockets[n], iface) == AUD_SUCCESS) {
            set->tx_interface_set[n] = 1;
            AUD_ENV_LOG_INFO(set->env, "%s: Set multicast interface for tx multicast socket on network %d", fn,
                             (int)n);
        }
    }
    return AUD_SUCCESS;
}

aud_socket conmon_channel_set_get_tx_socket(const conmon_channel_set *set, unsigned network)
{
    return set && network < CONMON_MAX_NETWORKS ? set->tx_sockets[network] : AUD_SOCKET_INVALID;
}

aud_error conmon_channel_set_get_sockets(const conmon_channel_set *set, aud_socket_set *sockets)
{
    if (!set || !sockets)
        return AUD_ERR_INVALIDPARAMETER;
    for (unsigned t = 0; t < CONMON_NUM_CHANNEL_TYPES; t++) {
        const conmon_channel *channel = set->channels[t];
        if (!channel)
            continue;
        /* On an error the sockets added before it remain in the caller's set. */
        aud_error result = aud_socket_set_add(sockets, channel->sock);
        if (result == AUD_SUCCESS && aud_socket_is_valid(channel->alt_sock))
            result = aud_socket_set_add(sockets, channel->alt_sock);
        if (result != AUD_SUCCESS)
            return result;
    }
    return AUD_SUCCESS;
}

aud_error conmon_channel_set_process(conmon_channel_set *set, const aud_socket_set *ready)
{
    if (!set)
        return AUD_ERR_INVALIDPARAMETER;
    for (unsigned t = 0; t < CONMON_NUM_CHANNEL_TYPES; t++) {
        if (!set->channels[t])
            continue;
        /* Channels are read in ascending type order, and the first error ends the pass, leaving
           the later types for the next call. */
        aud_error result = conmon_channel_process(set->channels[t], ready);
        if (result != AUD_SUCCESS)
            return result;
    }
    return AUD_SUCCESS;
}
