#ifndef CONMON_CLIENT_PRIVATE_H
#define CONMON_CLIENT_PRIVATE_H

/* The client record, private to the conmon family. */

#include "conmon_channel.h"
#include "conmon_client.h"
#include "conmon_message.h"

AUD_BEGIN_DECLS

struct conmon_client
{
    aud_env *env;
    conmon_client_config config;
    /* The channel types the client serves itself (mask and 0xA2); empty
     * with the default mask. */
    conmon_channel_set *channels;
    aud_socket socket;
    conmon_client_state state;
    uint16_t next_seqnum;
    uint16_t server_flags;
    uint32_t server_words[2];
    char dante_device_name[CONMON_NAME_SIZE];
    char dns_domain_name[CONMON_DOMAIN_SIZE];
    conmon_instance_id local_identity;
    conmon_networks networks;
    aud_interface interfaces[CONMON_MAX_NETWORKS]; /* one per network; zero where none */
    aud_bool in_event;
    const conmon_channel_event *named_event;
    unsigned num_slots;
    unsigned slots_in_use;
    unsigned last_slot;
    conmon_request_slot *slots;
    conmon_request_slot connect_slot;
    aud_bool tx_metering_enabled;
    conmon_subscription_table *remote_subscriptions;
    conmon_subscription_table *local_subscriptions;
    void *context;
    conmon_client_event_fn sockets_changed;
    conmon_client_event_fn networks_changed;
    conmon_client_event_fn device_name_changed;
    conmon_client_event_fn domain_name_changed;
    conmon_client_subscriptions_fn subscriptions_changed;
    conmon_client_handler_fn handlers[CONMON_NUM_CHANNEL_TYPES][CONMON_CLIENT_NUM_HANDLERS];
    aud_bool globally_subscribed[CONMON_NUM_CHANNEL_TYPES];
    uint8_t tx[CONMON_CLIENT_BUFFER_SIZE];
    uint8_t rx[CONMON_CLIENT_BUFFER_SIZE];
};

void conmon_client_set_state(conmon_client *client, conmon_client_state state, const char *function,
                             const char *reason);
/* Sends the request in client->tx (its head's length is set) through a slot
 * or, without callback and id, without one. */
aud_error conmon_client_send_request(conmon_client *client, conmon_client_response_fn callback,
                                     conmon_request_id *id);
/* Sends Connect at the client's version through the connect slot. */
aud_error conmon_client_send_connect(conmon_client *client, conmon_client_response_fn callback);
/* Closes the socket and forgets the connection; send_disconnect sends
 * Disconnect first. No callback runs. */
void conmon_client_close(conmon_client *client, aud_bool send_disconnect);
uint16_t conmon_client_take_seqnum(conmon_client *client);
/* Rebuilds the interface records from the networks block, then the
 * channels' memberships and transmit sockets; logs and returns the first
 * failure. */
aud_error conmon_client_update_networks(conmon_client *client, const char *function);
/* Creates the channel set of the client's configuration. */
aud_error conmon_client_new_channels(conmon_client *client);
void conmon_client_channel_message(void *context, conmon_channel_type type, uint16_t index, const uint8_t *message,
                                   uint16_t message_size);
/* Frees a slot, then runs its callback. */
void conmon_client_complete(conmon_client *client, conmon_request_slot *slot, aud_error result);

AUD_END_DECLS

#endif
