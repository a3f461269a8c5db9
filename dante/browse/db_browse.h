#ifndef DB_BROWSE_H
#define DB_BROWSE_H
/* DNS-SD browsing for Dante devices.
 *
 * A db_browse finds the Dante devices on the PC's networks: it browses the
 * DNS-SD service types of the enabled kinds, resolves every advertised
 * instance (host, port, TXT record) and keeps what the TXT records say in a
 * device tree sorted by name (db_browse_tree.h). Every node that is added,
 * changed or removed is reported through the node-changed callback.
 *
 * A db_browse owns no thread and has no locks: one thread calls all of its
 * functions. The owner collects its sockets (db_browse_get_sockets), waits
 * until one is readable (aud_socket_set_wait) and calls db_browse_process
 * with the set of ready sockets; every callback runs inside that call.
 *
 * Every call returns an aud_error: 0 success, 3 a NULL or malformed
 * argument, 5 a call in the wrong state, 6 out of memory, 12 a DNS-SD
 * failure. */

#include "aud_env.h"
#include "aud_socket_set.h"
#include "aud_time.h"

AUD_BEGIN_DECLS

/* Service kinds; bit n of a type mask enables kind n. */
typedef enum db_browse_type
{
    DB_BROWSE_TYPE_MEDIA_DEVICE = 0,   /* "_netaudio-arc._udp." */
    DB_BROWSE_TYPE_MEDIA_CHANNEL = 1,  /* "_netaudio-chan._udp." */
    DB_BROWSE_TYPE_CONMON_DEVICE = 2,  /* "_netaudio-cmc._udp." */
    DB_BROWSE_TYPE_SAFE_MODE_DEVICE = 3,    /* "_dante-safe._udp." */
    DB_BROWSE_TYPE_UPGRADE_MODE_DEVICE = 4, /* "_dante-upgr._udp." */
    DB_BROWSE_TYPE_VIA_DEVICE = 5,     /* "_netaudio-via._tcp." */
    DB_BROWSE_TYPE_AES67_DEVICE = 6,   /* found by SAP, not by DNS-SD: not built here */
    DB_BROWSE_NUM_TYPES = 7            /* also "no kind" */
} db_browse_type;

#define DB_BROWSE_TYPE_FLAG(type) (1u << (type))
#define DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE 0x01u
#define DB_BROWSE_TYPE_FLAG_MEDIA_CHANNEL 0x02u
#define DB_BROWSE_TYPE_FLAG_CONMON_DEVICE 0x04u
#define DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE 0x08u
#define DB_BROWSE_TYPE_FLAG_UPGRADE_MODE_DEVICE 0x10u
#define DB_BROWSE_TYPE_FLAG_VIA_DEVICE 0x20u
#define DB_BROWSE_TYPE_FLAG_AES67_DEVICE 0x40u
/* The kinds the program's Dante browser enables. */
#define DB_BROWSE_TYPES_DANTE_BROWSER 0x0Fu

/* The kind's name ("media device"), DNS-SD service type ("_netaudio-arc._udp.")
 * and short type ("_netaudio-arc"); "none" / NULL for another value. */
const char *db_browse_type_name(db_browse_type type);
const char *db_browse_type_service_type(db_browse_type type);
const char *db_browse_type_short_name(db_browse_type type);
/* The kind whose service type equals the text exactly; DB_BROWSE_NUM_TYPES
 * when none does. */
db_browse_type db_browse_type_from_service_type(const char *service_type);
/* Instance names must be shorter than this (64 for media channels, else 32). */
unsigned db_browse_type_name_limit(db_browse_type type);

#define DB_BROWSE_MAX_NETWORKS 2

typedef struct db_browse_config
{
    uint32_t num_networks;                             /* 1 to 2 */
    uint32_t interface_indexes[DB_BROWSE_MAX_NETWORKS]; /* 0: the first advertisement's interface */
    uint32_t network_mask;                             /* bit n enables network n */
    uint32_t localhost;    /* also accept the loopback interface, as network num_networks */
    uint32_t resolve_timeout_sec;
    uint32_t resolve_timeout_usec;
} db_browse_config;

/* One network, any interface, all networks enabled, loopback accepted, 30 s
 * resolve time-out. 3 for NULL. */
aud_error db_browse_config_init(db_browse_config *config);

typedef struct db_browse db_browse;
typedef struct db_browse_node db_browse_node;

/* What a node-changed report is about. */
typedef enum db_browse_node_kind
{
    DB_BROWSE_NODE_DEVICE = 0,       /* node: db_browse_node */
    DB_BROWSE_NODE_CHANNEL = 1,      /* node: db_browse_channel */
    DB_BROWSE_NODE_CHANNEL_NAME = 2, /* node: db_browse_channel_name */
    DB_BROWSE_NODE_AES67 = 3         /* never reported here */
} db_browse_node_kind;

typedef struct db_browse_node_event
{
    uint32_t kind; /* db_browse_node_kind */
    void *node;
} db_browse_node_event;

typedef enum db_browse_change
{
    DB_BROWSE_CHANGE_ADDED = 0,
    DB_BROWSE_CHANGE_CHANGED = 1,
    DB_BROWSE_CHANGE_REMOVED = 2 /* the node is freed when the callback returns */
} db_browse_change;

typedef void (*db_browse_node_changed_fn)(db_browse *browse, const db_browse_node_event *event,
                                          db_browse_change change);
typedef void (*db_browse_changed_fn)(db_browse *browse);

/* A browse for the kinds of type_mask. 3 for a NULL argument or a mask
 * without any of bits 0 to 6; 9 for the AES67 kind (bit 6), which this
 * program does not browse; 6 out of memory. */
aud_error db_browse_new(aud_env *env, uint32_t type_mask, db_browse **browse);
/* Stops the browse and frees it with its tree; NULL is ignored. */
void db_browse_delete(db_browse *browse);

/* The socket budget: one per enabled kind plus the resolves outstanding at
 * once (16 after creation). 3 when n is below the number of kinds plus one,
 * 5 while running; n equal to the current budget changes nothing. */
aud_error db_browse_set_max_sockets(db_browse *browse, unsigned n);
unsigned db_browse_get_max_resolves(const db_browse *browse);

void db_browse_set_context(db_browse *browse, void *context);
void *db_browse_get_context(const db_browse *browse);
/* Reports of the device tree's nodes. */
void db_browse_set_node_changed_callback(db_browse *browse, db_browse_node_changed_fn fn);
/* Run at the end of db_browse_process when the tree's networks changed / the
 * set of sockets changed (then collect the sockets again). */
void db_browse_set_network_changed_callback(db_browse *browse, db_browse_changed_fn fn);
void db_browse_set_sockets_changed_callback(db_browse *browse, db_browse_changed_fn fn);

/* Empties the tree and starts browsing every enabled kind. 5 when running,
 * 3 for a NULL argument or more than two networks, 12 when a DNS-SD browse
 * cannot start (then nothing runs). */
aud_error db_browse_start_config(db_browse *browse, const db_browse_config *config);
/* Adds the browse's sockets to the set. 3 for NULL, 5 when not running. */
aud_error db_browse_get_sockets(db_browse *browse, aud_socket_set *set);
/* Handles the ready sockets of set (taking out those it served), times out
 * stale resolves, starts queued ones and runs the callbacks. *next (may be
 * NULL) receives the deadline of the first outstanding resolve on the
 * monotonic clock (aud_get_monotonic_time), {0, 0} when none. A non-zero
 * result means browsing has failed: 12 when a DNS-SD browse reference
 * failed, 6 out of memory. */
aud_error db_browse_process(db_browse *browse, aud_socket_set *set, aud_timeval *next);
/* Stops every browse and resolve and empties the tree (without reports). */
aud_error db_browse_stop(db_browse *browse);
aud_bool db_browse_is_running(const db_browse *browse);

/* The node's flags (bits as the type flags: 1 media device, 4 conmon device,
 * 8 safe mode, 16 upgrade mode, 32 via device), its instance name, and its
 * device id: the conmon id with flag 4, else the via id with flag 32, else
 * NULL. */
uint32_t db_browse_node_get_flags(const db_browse_node *node);
const char *db_browse_node_get_name(const db_browse_node *node);
const uint8_t *db_browse_node_get_device_id(const db_browse_node *node);

AUD_END_DECLS

#endif
