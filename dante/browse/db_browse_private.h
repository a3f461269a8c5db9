#ifndef DB_BROWSE_PRIVATE_H
#define DB_BROWSE_PRIVATE_H
/* The records of the browse family and the functions its files share. */

#include "db_browse_clock.h"
#include "db_browse_tree.h"
#include "dnssd.h"

#include "aud_interface.h"
#include "aud_list.h"
#include "aud_log.h"

AUD_BEGIN_DECLS

#define DB_BROWSE_DEFAULT_MAX_RESOLVES 16
#define DB_BROWSE_RESOLVE_NAME_SIZE 64
#define DB_BROWSE_DOMAIN "local"

typedef struct db_browse db_browse;

/* One resolve of one advertised instance; queued, active or free. */
typedef struct db_resolve
{
    aud_list_node link; /* link.context is the record */
    db_browse *browse;
    aud_bool active; /* a DNS-SD resolve is outstanding */
    uint32_t network;
    db_browse_type type; /* DB_BROWSE_NUM_TYPES when free */
    char name[DB_BROWSE_RESOLVE_NAME_SIZE];
    dnssd_ref ref;
    aud_socket sock;
    aud_timeval deadline; /* on the browse's clock */
} db_resolve;

struct db_browse_tree
{
    db_browse *browse;
    uint32_t num_networks;
    uint32_t type_mask;
    db_browse_node **nodes; /* sorted by name, without regard to case */
    unsigned num_nodes;
    unsigned capacity;
};

struct db_browse
{
    aud_env *env;
    uint32_t loopback_index; /* 0 when the PC has none */
    uint32_t type_mask;
    unsigned num_types;
    db_browse_config config;
    aud_bool running;
    db_browse_tree tree;
    uint32_t dnssd_flags;
    struct
    {
        dnssd_ref ref;
        aud_socket sock;
    } kinds[DB_BROWSE_NUM_TYPES];
    unsigned max_resolves;
    aud_list active;
    aud_list queued;
    aud_list free;
    void *context;
    db_browse_node_changed_fn node_changed;
    db_browse_changed_fn network_changed_fn;
    db_browse_changed_fn sockets_changed_fn;
    aud_timeval now; /* monotonic, taken at the start of each db_browse_process */
    db_browse_time_source time_source;
    aud_error error; /* set by the DNS-SD callbacks, returned by the pass */
    aud_bool sockets_changed;
    aud_bool network_changed;
};

/* Resolve records (db_resolve.c). */
db_resolve *db_resolve_take(db_browse *browse); /* from the free list, else allocated */
aud_error db_resolve_resolve(db_resolve *resolve);
void db_resolve_cancel(db_resolve *resolve);
void db_resolve_cancel_all(aud_list *list);
void db_resolve_free_all(aud_list *list);
/* Cancels the queued and active resolves of one instance. */
void db_resolve_cancel_instance(db_browse *browse, uint32_t network, db_browse_type type, const char *name);

/* DNS-SD replies (db_browse_dnssd.c). */
void db_dnssd_browse(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error, const char *name,
                     const char *service_type, const char *domain, void *context);
void db_dnssd_resolve(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error,
                      const char *full_name, const char *host_target, uint16_t port_net, uint16_t txt_length,
                      const unsigned char *txt, void *context);

/* The tree (db_browse_tree.c). */
void db_browse_tree_init(db_browse_tree *tree, db_browse *browse, uint32_t type_mask);
void db_browse_tree_clear(db_browse_tree *tree); /* frees every node without reports */
/* The node of that name, inserted at its place when absent (*created set).
 * 3 for an empty name or one of 32 characters or more, 6 out of memory. */
aud_error db_browse_tree_get_node(db_browse_tree *tree, const char *name, db_browse_node **node,
                                  aud_bool *created);
/* Takes a node out of the tree and frees it (after its removal report). */
void db_browse_tree_remove_node(db_browse_tree *tree, db_browse_node *node);
void db_browse_tree_free_node(db_browse_node *node);
void db_browse_tree_report(db_browse_tree *tree, db_browse_node_kind kind, void *node, db_browse_change change);
/* The word of a network number: 0, 1, else the last. */
unsigned db_browse_network_word(uint32_t network);
/* Sets or clears the kind's bit of a network in words[] and recomputes the
 * union; true when the bit changed. */
aud_bool db_browse_set_network_bit(uint32_t words[DB_BROWSE_NUM_NETWORK_WORDS], uint32_t *flags, uint32_t network,
                                   uint32_t bit, aud_bool on);
/* Copies size bytes when they differ and notes the change. */
void db_browse_copy_field(void *field, const void *value, size_t size, aud_bool *changed);
/* After a merge: the network-changed flag and the report, when changed. */
void db_browse_tree_merged(db_browse_tree *tree, db_browse_node *node, aud_bool created, aud_bool changed);

/* Channels (db_browse_channels.c). */
aud_error db_browse_node_get_channel(db_browse_node *node, uint16_t id, db_browse_channel **channel,
                                     aud_bool *created);
aud_error db_browse_channel_get_name(db_browse_channel *channel, const char *name, db_browse_channel_name **entry,
                                     aud_bool *created);
db_browse_channel_name *db_browse_channel_find_name(const db_browse_channel *channel, const char *name);
void db_browse_channel_remove_name(db_browse_channel *channel, db_browse_channel_name *entry);
void db_browse_node_remove_channel(db_browse_node *node, db_browse_channel *channel);
void db_browse_channel_free(db_browse_channel *channel);

/* Resolved and lost handlers (db_browse_handlers.c, db_browse_channel_handlers.c).
 * port_net is in network byte order. A TXT fault returns 4 INVALIDDATA (or 3
 * for a name the tree refuses) and leaves the tree as it was; 6 is out of
 * memory. */
typedef aud_error (*db_browse_resolved_fn)(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                           uint16_t txt_length, const uint8_t *txt);
typedef aud_error (*db_browse_lost_fn)(db_browse *browse, uint32_t network, const char *name);
db_browse_resolved_fn db_browse_type_resolved_handler(db_browse_type type);
db_browse_lost_fn db_browse_type_lost_handler(db_browse_type type);

aud_error db_browse_media_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                          uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_media_channel_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                           uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_conmon_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                           uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_safe_mode_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                              uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_upgrade_mode_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                                 uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_via_device_resolved(db_resolve *resolve, const char *host_label, uint16_t port_net,
                                        uint16_t txt_length, const uint8_t *txt);
aud_error db_browse_media_device_lost(db_browse *browse, uint32_t network, const char *name);
aud_error db_browse_media_channel_lost(db_browse *browse, uint32_t network, const char *name);
aud_error db_browse_conmon_device_lost(db_browse *browse, uint32_t network, const char *name);
aud_error db_browse_safe_mode_device_lost(db_browse *browse, uint32_t network, const char *name);
aud_error db_browse_upgrade_mode_device_lost(db_browse *browse, uint32_t network, const char *name);
aud_error db_browse_via_device_lost(db_browse *browse, uint32_t network, const char *name);

/* A port in network byte order, in host order. */
static inline uint16_t db_browse_port_to_host(uint16_t port_net)
{
    const uint8_t *bytes = (const uint8_t *)&port_net;
    return (uint16_t)(bytes[0] << 8 | bytes[1]);
}

/* Lost device node or channel: not in the tree. */
#define DB_BROWSE_ERR_NODE_NOT_FOUND 512u
#define DB_BROWSE_ERR_CHANNEL_NOT_FOUND 513u

AUD_END_DECLS

#endif
