#ifndef CONMON_SUBSCRIPTION_H
#define CONMON_SUBSCRIPTION_H

/* ConMon subscriptions: what the service reports about each subscription of
 * a client (its state and, once resolved, the sender's identity and the
 * addresses its messages come from), and the tables a client keeps of them.
 * A client has a table of remote subscriptions and one of local
 * subscriptions, 96 records each. */

#include "aud_socket_address.h"
#include "conmon_types.h"

AUD_BEGIN_DECLS

#define CONMON_SUBSCRIPTION_TABLE_SIZE 96u

/* Record flags: 0x27 marks a record in use (a record whose flags are 0 is
 * free); bit 3 the connection block is present, bit 4 the address block. */
#define CONMON_SUBSCRIPTION_FLAG_IN_USE 0x27u
#define CONMON_SUBSCRIPTION_FLAG_CONNECTION 0x08u
#define CONMON_SUBSCRIPTION_FLAG_ADDRESSES 0x10u

typedef uint16_t conmon_subscription_status;
enum
{
    CONMON_SUBSCRIPTION_STATUS_NONE = 0,
    CONMON_SUBSCRIPTION_STATUS_PREPARING = 1,
    CONMON_SUBSCRIPTION_STATUS_RESOLVED = 2,
    CONMON_SUBSCRIPTION_STATUS_UNRESOLVED = 16,
    CONMON_SUBSCRIPTION_STATUS_UNICAST = 17,
    CONMON_SUBSCRIPTION_STATUS_MULTICAST = 18,
    CONMON_SUBSCRIPTION_STATUS_COMMS_ERROR = 257,
    CONMON_SUBSCRIPTION_STATUS_NO_CONNECTION = 258,
    CONMON_SUBSCRIPTION_STATUS_INVALID_REPLY = 259,
    CONMON_SUBSCRIPTION_STATUS_TX_NO_CHANNEL = 272
};

/* "none", "preparing", ... "tx no channel"; NULL for an unknown status. */
const char *conmon_subscription_status_name(conmon_subscription_status status);

/* Up to two addresses the messages come from; bit i of the mask marks
 * address i valid. The address in network byte order (as in a socket
 * address), the port in host order. */
#define CONMON_MAX_SUBSCRIPTION_ADDRESSES 2u
typedef struct conmon_address
{
    uint32_t address;
    uint16_t port;
} conmon_address;

typedef struct conmon_address_block
{
    uint16_t count;
    uint16_t mask;
    conmon_address addresses[CONMON_MAX_SUBSCRIPTION_ADDRESSES];
} conmon_address_block;

typedef struct conmon_subscription
{
    uint32_t flags;
    conmon_channel_type channel_type;
    char name[CONMON_NAME_SIZE];
    uint16_t index;                   /* 0 for subscriptions made by name */
    conmon_instance_id connection;    /* valid with CONMON_SUBSCRIPTION_FLAG_CONNECTION */
    conmon_address_block addresses;   /* valid with CONMON_SUBSCRIPTION_FLAG_ADDRESSES */
    aud_socket_address socket_addresses[CONMON_MAX_SUBSCRIPTION_ADDRESSES]; /* local subscriptions */
    conmon_subscription_status status;
    uint16_t state_words[2];          /* reported from protocol version 0x1300 on */
} conmon_subscription;

/* ---- records ---------------------------------------------------------- */

/* Initialises a record in use. 3 for a NULL record or a name of more than
 * 31 characters (NULL counts as ""). */
aud_error conmon_subscription_init(conmon_subscription *sub, conmon_channel_type channel_type, const char *name,
                                   uint16_t index, conmon_subscription_status status);
void conmon_subscription_clear(conmon_subscription *sub);

/* Setters; each returns true when the record changed. */
aud_bool conmon_subscription_set_connection_info(conmon_subscription *sub, const conmon_instance_id *connection);
/* The block's count is clamped to 2 and only mask bits 0 and 1 are kept. */
aud_bool conmon_subscription_set_addresses(conmon_subscription *sub, const conmon_address_block *addresses);
aud_bool conmon_subscription_set_status(conmon_subscription *sub, conmon_subscription_status status);
/* When the first word changes, the second is stored masked by it. */
aud_bool conmon_subscription_set_state_words(conmon_subscription *sub, uint16_t first, uint16_t second);

conmon_subscription_status conmon_subscription_get_status(const conmon_subscription *sub);
/* NULL without the connection flag. */
const conmon_instance_id *conmon_subscription_get_connection_info(const conmon_subscription *sub);
/* NULL without the address flag. */
const conmon_address_block *conmon_subscription_get_addresses(const conmon_subscription *sub);
/* Fills the two socket addresses from the block's valid entries (unset for
 * the others, and for both without the address flag). */
void conmon_subscription_make_socket_addresses(conmon_subscription *sub);

/* By count, then entry by entry by the mask bit, the address and the port. */
aud_bool conmon_address_block_equal(const conmon_address_block *a, const conmon_address_block *b);

/* ---- tables ----------------------------------------------------------- */

typedef struct conmon_subscription_table
{
    uint16_t capacity;
    conmon_subscription *records;
} conmon_subscription_table;

/* NULL when there is no memory (or for capacity 0). */
conmon_subscription_table *conmon_subscription_table_new(uint16_t capacity);
void conmon_subscription_table_clear(conmon_subscription_table *table);
void conmon_subscription_table_delete(conmon_subscription_table *table);
/* The number of records (in use or free); conmon_subscription_table_get
 * gives record i of them, NULL beyond. */
uint16_t conmon_subscription_table_get_count(const conmon_subscription_table *table);
conmon_subscription *conmon_subscription_table_get(conmon_subscription_table *table, uint16_t i);
/* The record in use with that channel type and index whose name equals the
 * given one without regard to case (NULL counts as ""); NULL when none. */
conmon_subscription *conmon_subscription_table_find(conmon_subscription_table *table,
                                                    conmon_channel_type channel_type, const char *name,
                                                    uint16_t index);
/* How many records are in use. */
uint16_t conmon_subscription_table_count_in_use(const conmon_subscription_table *table);
/* Initialises the first free record; 35 NOBUFS when the table is full, 3 for
 * NULL arguments or a name of more than 31 characters. */
aud_error conmon_subscription_table_add(conmon_subscription_table *table, conmon_channel_type channel_type,
                                        const char *name, uint16_t index, conmon_subscription_status status,
                                        conmon_subscription **sub_out);

/* ---- the lists of Subscribe responses and Subscriptions Changed events ---- */

/* The most records a list of that protocol version can carry in a datagram
 * of buffer_size bytes. */
uint16_t conmon_control_subscriptions_fitting(uint16_t version, size_t buffer_size);
/* The number of records in a validated message's list (0 for a response of
 * the head alone or a message that does not validate). */
uint16_t conmon_control_get_subscription_count(const uint8_t *msg, size_t size);
/* True when the list holds remote subscriptions (always below version
 * 0x1100; from then on when the message's word at 12 is not 0). */
aud_bool conmon_control_subscriptions_are_remote(const uint8_t *msg, size_t size);
/* Record i of the list into *sub (flags, channel type, name, index,
 * connection and address blocks, status, state words). 4 for a message that
 * does not validate, 13 RANGE for i beyond the count. */
aud_error conmon_control_parse_subscription(const uint8_t *msg, size_t size, uint16_t i, conmon_subscription *sub);

/* Applies the list of a Subscribe response or Subscriptions Changed event.
 * Remote records are merged into `remote` by (channel type, name, index):
 * a new record, or one whose connection block, address block, status or
 * state words changed, is reported in changed[] (each once, at most
 * changed_capacity of them; *num_changed tells how many). A full remote
 * table ends the pass with 35 NOBUFS, the changes before it still reported.
 * Local records replace the `local` table, only while tx metering is
 * enabled; they are not reported. 4 for a message that does not validate. */
aud_error conmon_subscription_apply_message(conmon_subscription_table *remote, conmon_subscription_table *local,
                                            aud_bool tx_metering_enabled, const uint8_t *msg, size_t size,
                                            conmon_subscription **changed, uint16_t changed_capacity,
                                            uint16_t *num_changed);

AUD_END_DECLS

#endif
