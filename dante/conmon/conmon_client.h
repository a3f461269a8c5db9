#ifndef CONMON_CLIENT_H
#define CONMON_CLIENT_H

/* One connection to the ConMon service on the same PC, in manual mode: the
 * owner selects on the client's socket (conmon_client_get_sockets) and calls
 * conmon_client_process_sockets when it is readable; every callback runs
 * inside that call. A client is used by one thread at a time. */

#include "aud_env.h"
#include "aud_interface.h"
#include "aud_socket_address.h"
#include "aud_socket_set.h"
#include "aud_time.h"
#include "conmon_control.h"
#include "conmon_subscription.h"

AUD_BEGIN_DECLS

#define CONMON_CLIENT_DEFAULT_PORT 8900u
#define CONMON_CLIENT_NUM_SLOTS 10u
#define CONMON_CLIENT_BUFFER_SIZE 6940u
#define CONMON_CLIENT_DEFAULT_CHANNEL_MASK 0x15Du
#define CONMON_CLIENT_NUM_HANDLERS 2u
#define CONMON_CLIENT_SUBSCRIPTIONS 96u

typedef enum conmon_client_state
{
    CONMON_CLIENT_NO_CONNECTION = 0,
    CONMON_CLIENT_CONNECTING = 1,
    CONMON_CLIENT_CONNECTED = 2,
    CONMON_CLIENT_RECONNECT_PENDING = 3
} conmon_client_state;

/* "NO_CONNECTION" ... "RECONNECT_PENDING", "???" for another value. */
const char *conmon_client_state_to_string(conmon_client_state state);

typedef struct conmon_client conmon_client;
typedef struct conmon_request_slot *conmon_request_id;

/* The result of a request: 0, the mapped status of the response, or the
 * socket error that ended a connect. The slot is free when it runs, so the
 * callback may send new requests (or reconnect). */
typedef void (*conmon_client_response_fn)(conmon_client *client, conmon_request_id id, aud_error result);

/* A monitoring message of a registered (channel type, index): the conmon
 * message and its body, valid during the call only. */
typedef void (*conmon_client_handler_fn)(conmon_client *client, conmon_channel_type type, uint16_t index,
                                         const uint8_t *message, const uint8_t *body);

typedef void (*conmon_client_event_fn)(conmon_client *client);
typedef void (*conmon_client_subscriptions_fn)(conmon_client *client, unsigned count,
                                               conmon_subscription *const *changed);

typedef struct conmon_request_slot
{
    uint32_t in_use;
    uint16_t seqnum;
    uint16_t opcode;
    conmon_client_response_fn callback;
    uint32_t reserved; /* cleared at allocation */
} conmon_request_slot;

typedef struct conmon_client_config
{
    char name[CONMON_NAME_SIZE];
    aud_socket_address server;
    uint16_t version;
    uint32_t channel_mask;
    uint32_t metering_port;
    uint32_t vendor_broadcast_group;
    uint32_t keep_going;
    uint32_t message_limit[CONMON_NUM_CHANNEL_TYPES];
} conmon_client_config;

/* A default config under name (at most 31 characters, else 3); the caller
 * frees it with conmon_client_config_delete. */
aud_error conmon_client_config_new(const char *name, conmon_client_config **out);
void conmon_client_config_delete(conmon_client_config *config);
/* Port 0 means 8900 at connect time. */
void conmon_client_config_set_server_port(conmon_client_config *config, uint16_t port);

aud_error conmon_client_new(aud_env *env, conmon_client **out, const char *name);
aud_error conmon_client_new_config(aud_env *env, const conmon_client_config *config, conmon_client **out);
/* Disconnects (sending Disconnect when connected) and frees; 3 for NULL. */
aud_error conmon_client_delete(conmon_client *client);

/* Opens the socket and sends Connect; *id (may be NULL) gets the connect
 * slot. 5 unless NO_CONNECTION, 29 with a socket already open, socket
 * errors (also a socket that cannot be made non-blocking) as aud_error. */
aud_error conmon_client_connect(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id);
/* Closes the connection, sending Disconnect; no callback runs. */
void conmon_client_disconnect(conmon_client *client);

aud_error conmon_client_register_monitoring_messages(conmon_client *client, conmon_client_response_fn callback,
                                                     conmon_request_id *id, conmon_channel_type type,
                                                     uint16_t index, conmon_client_handler_fn handler);
/* A Subscribe whose (type, name) the remote table does not hold yet is
 * refused with 35 NOBUFS, and nothing sent, once the table and the
 * Subscribe requests awaiting their answer reach
 * conmon_client_get_subscription_limit: the service answers each Subscribe
 * with the list of all the client's subscriptions, and a list that does not
 * fit the table or the receive buffer cannot be read. */
aud_error conmon_client_subscribe(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id,
                                  conmon_channel_type type, const char *device_name);
aud_error conmon_client_subscribe_global(conmon_client *client, conmon_client_response_fn callback,
                                         conmon_request_id *id, conmon_channel_type type);
/* Ends a subscription (Unsubscribe); its record leaves the remote table
 * once the request is sent, so that its place serves another. 41 when the
 * type's bit is not in the mask. */
aud_error conmon_client_unsubscribe(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id,
                                    conmon_channel_type type, const char *device_name);
/* The most remote subscriptions the client holds at once: the smaller of
 * its table and the records a list at its protocol version can carry in
 * its receive buffer (96 each at version 0x1500). */
unsigned conmon_client_get_subscription_limit(const conmon_client *client);
aud_error conmon_client_send_control_message(conmon_client *client, conmon_client_response_fn callback,
                                             conmon_request_id *id, const char *device_name, uint16_t first_word,
                                             const char *vendor_id, const void *body, size_t body_size,
                                             const uint8_t *device_id);
/* The keepalive ("NULL") through a request slot, so that its answer
 * completes the callback with the mapped status: an owner that hears
 * nothing, or an error, knows the service has lost it. 40 unless
 * CONNECTED. */
aud_error conmon_client_send_keepalive(conmon_client *client, conmon_client_response_fn callback, conmon_request_id *id);

/* Gives up waiting for the answer of a request (a query that timed out):
 * its slot is freed without its callback, and a late answer is ignored.
 * 3 for NULL or an id that is no slot of this client, 11 when the slot is
 * not in use. */
aud_error conmon_client_cancel_request(conmon_client *client, conmon_request_id id);

aud_error conmon_client_get_sockets(conmon_client *client, aud_socket_set *set);
/* set may be NULL (read the socket whatever it is); next_timeout may be
 * NULL. */
aud_error conmon_client_process_sockets(conmon_client *client, const aud_socket_set *set, aud_timeval *next_timeout);
aud_error conmon_client_process(conmon_client *client);
aud_error conmon_client_get_next_timeout(conmon_client *client, aud_timeval *timeout);

conmon_client_state conmon_client_get_state(const conmon_client *client);
aud_socket conmon_client_get_socket(const conmon_client *client);
/* The local Dante device name while CONNECTED, else NULL. */
const char *conmon_client_get_dante_device_name(const conmon_client *client);
const char *conmon_client_get_dns_domain_name(const conmon_client *client);
const conmon_networks *conmon_client_get_networks(const conmon_client *client);
/* The interface record of network n (rebuilt after Connect and after every
 * "Networks Changed"), NULL when the network has none. */
const aud_interface *conmon_client_get_interface(const conmon_client *client, unsigned network);
/* The bound port of a channel the client serves itself, 0 when none. */
uint16_t conmon_client_get_channel_port(const conmon_client *client, conmon_channel_type type);
const conmon_instance_id *conmon_client_get_local_identity(const conmon_client *client);
/* The remote subscription of (type, device name), NULL when none. */
const conmon_subscription *conmon_client_get_subscription(conmon_client *client, conmon_channel_type type,
                                                          const char *device_name);
/* The sender of the "Named Channel Message" being handled, else NULL. */
const char *conmon_client_get_event_sender_name(const conmon_client *client);
/* How many request slots are in use. */
unsigned conmon_client_get_requests_in_use(const conmon_client *client);
/* The sequence number the next request gets (tests). */
uint16_t conmon_client_get_next_seqnum(const conmon_client *client);
void conmon_client_set_next_seqnum(conmon_client *client, uint16_t seqnum);

void *conmon_client_get_context(const conmon_client *client);
void conmon_client_set_context(conmon_client *client, void *context);
void conmon_client_set_sockets_changed_callback(conmon_client *client, conmon_client_event_fn fn);
void conmon_client_set_networks_changed_callback(conmon_client *client, conmon_client_event_fn fn);
void conmon_client_set_dante_device_name_changed_callback(conmon_client *client, conmon_client_event_fn fn);
void conmon_client_set_dns_domain_name_changed_callback(conmon_client *client, conmon_client_event_fn fn);
void conmon_client_set_subscriptions_changed_callback(conmon_client *client, conmon_client_subscriptions_fn fn);

AUD_END_DECLS

#endif
