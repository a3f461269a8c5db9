#ifndef DB_BROWSE_TREE_H
#define DB_BROWSE_TREE_H
/* The device tree of a db_browse: one device node per instance name, sorted
 * by name without regard to case, with the kinds it advertises on each
 * network and the values of their TXT records; for media channels the
 * channel nodes under the device and their names. Nodes live while a kind is
 * advertised on some network or the device still has channels; a removed
 * node is reported and then freed. */

#include "db_browse.h"

AUD_BEGIN_DECLS

/* Names hold at most 31 characters; longer ones are refused. */
#define DB_BROWSE_NAME_SIZE 32
#define DB_BROWSE_ROUTER_INFO_SIZE 64
#define DB_BROWSE_ID_SIZE 8
#define DB_BROWSE_MAX_ENCODINGS 8
/* Network words: network 0, network 1, and every other network number (the
 * loopback network). */
#define DB_BROWSE_NUM_NETWORK_WORDS 3

typedef struct db_browse_version
{
    uint8_t major, minor, patch; /* "a.b.c" */
} db_browse_version;

typedef struct db_browse_encodings
{
    uint16_t pcm_mask;     /* bit n: PCM samples of n + 1 bytes (widths (8n, 8n + 8] bits) */
    uint16_t pcm_default;  /* the first PCM width listed, in bits; 0 none */
    uint32_t num_others;
    uint32_t others[DB_BROWSE_MAX_ENCODINGS]; /* the other encodings, ascending */
} db_browse_encodings;

typedef struct db_browse_channel db_browse_channel;

/* One name a channel is advertised under (a label). */
typedef struct db_browse_channel_name
{
    db_browse_channel *channel;
    uint32_t networks[DB_BROWSE_NUM_NETWORK_WORDS];
    uint32_t flags; /* union of networks[] */
    char name[DB_BROWSE_NAME_SIZE];
} db_browse_channel_name;

struct db_browse_channel
{
    db_browse_node *node;
    uint16_t id;
    uint32_t networks[DB_BROWSE_NUM_NETWORK_WORDS]; /* set by a "default" advertisement */
    uint32_t flags;
    char name[DB_BROWSE_NAME_SIZE]; /* the default name */
    uint32_t sample_rate;
    db_browse_encodings encodings;
    db_browse_channel_name **names; /* sorted by name */
    unsigned num_names;
    unsigned names_capacity;
};

struct db_browse_node
{
    uint32_t flags; /* union of networks[] */
    uint32_t networks[DB_BROWSE_NUM_NETWORK_WORDS];
    char name[DB_BROWSE_NAME_SIZE];
    char target_host[DB_BROWSE_NAME_SIZE]; /* first label of the latest resolve's host */

    struct
    {
        uint8_t device_id[DB_BROWSE_ID_SIZE]; /* "id" */
        uint16_t process_id;                  /* "process" */
        uint8_t vid[DB_BROWSE_ID_SIZE];       /* "vid" */
        uint32_t vba;                         /* "vba" a.b.c.d as a << 24 | b << 16 | c << 8 | d */
        uint8_t mf[DB_BROWSE_ID_SIZE];        /* "mf" */
        uint8_t model[DB_BROWSE_ID_SIZE];     /* "model" */
    } conmon;

    struct
    {
        db_browse_version arcp_vers, arcp_min, router_vers;
        char router_info[DB_BROWSE_ROUTER_INFO_SIZE];
        uint8_t mf[DB_BROWSE_ID_SIZE];
        uint8_t model[DB_BROWSE_ID_SIZE];
    } media;

    struct
    {
        uint8_t device_id[DB_BROWSE_ID_SIZE];
        uint16_t process_id;
        uint16_t value; /* "safe" */
    } safe_mode;

    struct
    {
        uint8_t device_id[DB_BROWSE_ID_SIZE];
        uint16_t process_id;
        uint16_t value; /* "upgr" */
    } upgrade_mode;

    struct
    {
        uint16_t port; /* host order */
        uint8_t device_id[DB_BROWSE_ID_SIZE];
        uint16_t process_id;
        db_browse_version vers_min, vers_curr;
    } via;

    db_browse_channel **channels; /* sorted by id; only with the media channel kind */
    unsigned num_channels;
    unsigned channels_capacity;
};

typedef struct db_browse_tree db_browse_tree;

/* The browse's tree and what it holds, for reading between calls. */
db_browse_tree *db_browse_get_tree(db_browse *browse);
unsigned db_browse_tree_num_nodes(const db_browse_tree *tree);
db_browse_node *db_browse_tree_node_at(const db_browse_tree *tree, unsigned index);
/* The node of that name (without regard to case), or NULL. */
db_browse_node *db_browse_tree_find(const db_browse_tree *tree, const char *name);
/* The channel with that id under a node, or NULL. */
db_browse_channel *db_browse_node_find_channel(const db_browse_node *node, uint16_t id);

AUD_END_DECLS

#endif
