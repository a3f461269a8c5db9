#ifndef CONMON_CHANNEL_H
#define CONMON_CHANNEL_H

/* ConMon channels: the channel types a ConMon client serves itself instead
 * of through the service (metering 1, serial 5, vendor_broadcast 7). For each
 * such type in the client's mask the channel set opens UDP sockets of its
 * own and receives conmon messages straight from the network, dropping the
 * duplicates that arrive on both networks of a redundant setup. With the
 * default mask (0x15D) the set is empty. */

#include "aud_env.h"
#include "aud_interface.h"
#include "aud_socket_set.h"
#include "aud_time.h"
#include "conmon_control.h"

AUD_BEGIN_DECLS

/* Channel modes. */
enum
{
    CONMON_CHANNEL_MODE_REMOTE_ANYCAST = 3,   /* unicast to the PC, on the loopback */
    CONMON_CHANNEL_MODE_REMOTE_MULTICAST = 4  /* a multicast group, on each network */
};

#define CONMON_CHANNEL_SERIAL_GROUP "224.0.0.232"
#define CONMON_CHANNEL_SERIAL_PORT 8705u
#define CONMON_CHANNEL_VENDOR_BROADCAST_PORT 8707u
#define CONMON_CHANNEL_DEFAULT_LIMIT 32u
/* The largest datagram a channel takes: a whole conmon message. */
#define CONMON_CHANNEL_MAX_DATAGRAM 1472u

/* The channel types a client serves itself: metering, serial, vendor_broadcast. */
#define CONMON_CHANNEL_SELF_SERVED_MASK 0xA2u

/* ---- duplicate suppression ------------------------------------------- */

#define CONMON_DUPLICATE_ENTRIES 32u
#define CONMON_DUPLICATE_WINDOW_SECONDS 2u

typedef struct conmon_duplicate_entry
{
    uint16_t seqnum;
    conmon_instance_id source;
    uint16_t networks;                             /* bit n: arrived on network n */
    aud_socket_address senders[CONMON_MAX_NETWORKS];
    aud_timeval arrival;
} conmon_duplicate_entry;

typedef struct conmon_duplicate_table
{
    conmon_duplicate_entry entries[CONMON_DUPLICATE_ENTRIES];
    uint16_t window_seconds;
    uint16_t next;
} conmon_duplicate_table;

void conmon_duplicate_table_init(conmon_duplicate_table *table);

/* True when a message of that sequence number and source arrived less than
 * the window before now (on any network; now and the arrivals are times of
 * the monotonic clock): the network and sender are added to its entry.
 * Otherwise the message is recorded in the next entry (round robin)
 * and false is returned. */
aud_bool conmon_duplicate_table_check(conmon_duplicate_table *table, uint16_t seqnum,
                                      const conmon_instance_id *source, uint16_t network,
                                      const aud_socket_address *sender, const aud_timeval *now);

/* ---- the channel set -------------------------------------------------- */

/* Called for every new message: the channel type, the handler index (0 when
 * the message's source is the local device identity, else 1), and the
 * conmon message (validated: its length word equals message_size). */
typedef void (*conmon_channel_handler)(void *context, conmon_channel_type channel_type, uint16_t index,
                                       const uint8_t *message, uint16_t message_size);

typedef struct conmon_channel_config
{
    uint32_t channel_type_mask;        /* the client's mask; only 0xA2 of it matters here */
    uint16_t metering_port;            /* 0: any free port */
    uint32_t vendor_broadcast_group;   /* network order; used only when multicast */
    aud_bool keep_going;               /* go on without the metering channel when it cannot be opened */
    uint16_t limits[CONMON_NUM_CHANNEL_TYPES]; /* messages per pass and socket; 0: 32 */
} conmon_channel_config;

typedef struct conmon_channel_set conmon_channel_set;

/* Creates a channel for each self-served type in the mask. 3 for NULL
 * arguments, 6 without memory; a channel that cannot be opened gives its
 * error (the metering channel's only when keep_going is false) and no set. */
aud_error conmon_channel_set_new(aud_env *env, const conmon_channel_config *config, conmon_channel_handler handler,
                                 void *context, conmon_channel_set **set_out);
void conmon_channel_set_delete(conmon_channel_set *set);

/* True when the set holds no channel. */
aud_bool conmon_channel_set_is_empty(const conmon_channel_set *set);

/* The bound port of a channel type's normal socket, 0 when there is none. */
uint16_t conmon_channel_set_get_port(const conmon_channel_set *set, conmon_channel_type channel_type);

/* The local device identity; messages from it get handler index 0. */
void conmon_channel_set_set_local_identity(conmon_channel_set *set, const conmon_instance_id *identity);

/* Takes a new networks block: each network's interface record is looked up
 * by its index and the multicast memberships follow (dropped where an
 * interface went down or changed, added where one is up). 11 NOTFOUND when a
 * network's interface is not found (the others are still served). */
aud_error conmon_channel_set_update_networks(conmon_channel_set *set, const conmon_networks *networks);

/* Opens the per-network transmit sockets when a channel needs them (the
 * multicast channels) and sets each one's multicast interface once its
 * network has an address and link. */
aud_error conmon_channel_set_init_tx_sockets(conmon_channel_set *set);
/* The transmit socket of network n, or AUD_SOCKET_INVALID. */
aud_socket conmon_channel_set_get_tx_socket(const conmon_channel_set *set, unsigned network);

/* Adds the channels' sockets to a set to wait on. */
aud_error conmon_channel_set_get_sockets(const conmon_channel_set *set, aud_socket_set *sockets);

/* Reads what waits on the channels' sockets (those in `ready`, or all of them
 * for NULL), up to each channel's limit per socket, and hands every new
 * message to the handler. A datagram that is no whole conmon message
 * (shorter than 24 bytes, or a length word unequal to its size) is dropped.
 * A receive error other than "nothing waiting" is returned. */
aud_error conmon_channel_set_process(conmon_channel_set *set, const aud_socket_set *ready);

AUD_END_DECLS

#endif
