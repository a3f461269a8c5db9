/*
 * Lays out the channel set and the channels it owns. The set holds one slot per channel type and
 * the interface records of the networks, and each channel points back to its set. Multicast
 * memberships and transmit sockets both follow those interface records.
 */
#ifndef CONMON_CHANNEL_PRIVATE_H
#define CONMON_CHANNEL_PRIVATE_H

/* The records behind conmon_channel.h. Private to the conmon family. */

#include "conmon_channel.h"

typedef struct conmon_channel
{
    struct conmon_channel_set *set;
    conmon_channel_type channel_type;
    uint16_t mode;
    /* Where the channel's messages arrive: per network {address, port}. */
    struct
    {
        uint32_t address; /* network order */
        uint16_t port;
    } addresses[CONMON_MAX_NETWORKS];
    uint16_t num_addresses;
    uint16_t address_mask;
    aud_env *env;
    uint16_t port;
    uint16_t alt_port;
    aud_socket_address bind_address;
    aud_socket_address group;          /* multicast channels */
    aud_socket sock;
    aud_socket alt_sock;
    uint32_t joined_index[CONMON_MAX_NETWORKS]; /* interface whose membership is held, 0 none */
    conmon_channel_handler handler;
    void *context;
    conmon_duplicate_table duplicates;
    aud_interface loopback;
    uint16_t limit;
} conmon_channel;

struct conmon_channel_set
{
    aud_env *env;
    conmon_networks networks;
    /* An all-zero record, with index 0, stands for a network without a usable interface. */
    aud_interface interfaces[CONMON_MAX_NETWORKS];
    aud_bool tx_sockets_needed;
    conmon_instance_id local_identity;
    /* Indexed by channel type; NULL where the set has no channel of that type. */
    conmon_channel *channels[CONMON_NUM_CHANNEL_TYPES];
    aud_socket tx_sockets[CONMON_MAX_NETWORKS];
    /* True once the multicast interface was set on the transmit socket of the same index. A new
       networks block that names an interface for that network clears it. */
    aud_bool tx_interface_set[CONMON_MAX_NETWORKS];
};

/* conmon_channel.c */
aud_error conmon_channel_new(conmon_channel_set *set, conmon_channel_type channel_type, uint16_t mode,
                             const aud_socket_address *bind_address, uint16_t alt_port, uint16_t limit,
                             conmon_channel_handler handler, void *context, conmon_channel **channel_out);
void conmon_channel_delete(conmon_channel *channel);
void conmon_channel_update_memberships(conmon_channel *channel);
aud_error conmon_channel_process(conmon_channel *channel, const aud_socket_set *ready);
const char *conmon_channel_name(const conmon_channel *channel);

#endif
