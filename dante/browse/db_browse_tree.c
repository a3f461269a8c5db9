/*
 * Keeps device nodes in an array of pointers sorted by name without regard to case, so lookup and
 * insertion share one binary search. db_browse_tree_get_node finds or inserts a node,
 * db_browse_set_network_bit and db_browse_copy_field tell whether a write altered something, and
 * db_browse_tree_merged turns "created" and "changed" into one callback through the browse.
 * Growing the array moves only the pointers, so a node's address holds until the node is freed,
 * while its index shifts as others come and go.
 */
#include "db_browse_private.h"

#include "aud_string.h"

#include <stdlib.h>
#include <string.h>

#define DB_BROWSE_TREE_INITIAL_CAPACITY 8

void db_browse_tree_init(db_browse_tree *tree, db_browse *browse, uint32_t type_mask)
{
    memset(tree, 0, sizeof *tree);
    tree->browse = browse;
    tree->num_networks = 1;
    tree->type_mask = type_mask;
}

void db_browse_tree_free_node(db_browse_node *node)
{
    if (!node)
        return;
    for (unsigned i = 0; i < node->num_channels; ++i)
        db_browse_channel_free(node->channels[i]);
    free(node->channels);
    free(node);
}

/* Frees the nodes without reporting them. browse, type_mask and num_networks stay, so the tree can
   be filled again. */
void db_browse_tree_clear(db_browse_tree *tree)
{
    for (unsigned i = 0; i < tree->num_nodes; ++i)
        db_browse_tree_free_node(tree->nodes[i]);
    free(tree->nodes);
    tree->nodes = NULL;
    tree->num_nodes = 0;
    tree->capacity = 0;
}

/* The position of name, or where it would go; *found when it is there. */
static unsigned lower_bound(const db_browse_tree *tree, const char *name, aud_bool *found)
{
    unsigned low = 0, high = tree->num_nodes;
    /* Names before low sort below name and those from high on do not. With "amp", "Desk", "mixer"
       and name "DESK": mid 1 is not below, so high = 1; mid 0 is below, so low = 1, a match.
       "console" also ends at 1, but as the place to insert. */
    while (low < high) {
        const unsigned mid = low + (high - low) / 2;
        if (aud_strcasecmp(tree->nodes[mid]->name, name) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    *found = low < tree->num_nodes && aud_strcasecmp(tree->nodes[low]->name, name) == 0;
    return low;
}

db_browse_node *db_browse_tree_find(const db_browse_tree *tree, const char *name)
{
    if (!tree || !name)
        return NULL;
    aud_bool found;
    const unsigned at = lower_bound(tree, name, &found);
    return found ? tree->nodes[at] : NULL;
}

aud_error db_browse_tree_get_node(db_browse_tree *tree, const char *name, db_browse_node **node, aud_bool *created)
{
    *node = NULL;
    *created = false;
    /* A longer name is refused rather than cut, since two names cut alike would fall on one node. */
    if (!name || !*name || strlen(name) >= DB_BROWSE_NAME_SIZE)
        return AUD_ERR_INVALIDPARAMETER;
    aud_bool found;
    const unsigned at = lower_bound(tree, name, &found);
    if (found) {
        *node = tree->nodes[at];
        return AUD_SUCCESS;
    }
    /* Capacity runs 0, 8, 16, 32. If the calloc below then fails, the tree only has spare room and
       its nodes are as before. */
    if (tree->num_nodes == tree->capacity) {
        const unsigned capacity = tree->capacity ? tree->capacity * 2 : DB_BROWSE_TREE_INITIAL_CAPACITY;
        db_browse_node **nodes = realloc(tree->nodes, capacity * sizeof *nodes);
        if (!nodes)
            return AUD_ERR_NOMEMORY;
        tree->nodes = nodes;
        tree->capacity = capacity;
    }
    db_browse_node *fresh = calloc(1, sizeof *fresh);
    if (!fresh)
        return AUD_ERR_NOMEMORY;
    aud_strlcpy(fresh->name, name, sizeof fresh->name);
    /* Opens a gap that keeps the order: with 3 nodes and at = 1, two pointers move up; at the end
       none do. */
    memmove(&tree->nodes[at + 1], &tree->nodes[at], (tree->num_nodes - at) * sizeof tree->nodes[0]);
    tree->nodes[at] = fresh;
    ++tree->num_nodes;
    *node = fresh;
    *created = true;
    return AUD_SUCCESS;
}

/* Searches by pointer, not by name, and frees the node even when the tree does not hold it. A
   caller that reports the removal must do so first. */
void db_browse_tree_remove_node(db_browse_tree *tree, db_browse_node *node)
{
    for (unsigned i = 0; i < tree->num_nodes; ++i) {
        if (tree->nodes[i] == node) {
            memmove(&tree->nodes[i], &tree->nodes[i + 1], (tree->num_nodes - i - 1) * sizeof tree->nodes[0]);
            --tree->num_nodes;
            break;
        }
    }
    db_browse_tree_free_node(node);
}

void db_browse_tree_report(db_browse_tree *tree, db_browse_node_kind kind, void *node, db_browse_change change)
{
    db_browse *browse = tree->browse;
    if (!browse->node_changed)
        return;
    /* The event lives on this stack frame, so a callback must not keep its address. kind tells it
       how to read the untyped node pointer. */
    const db_browse_node_event event = {(uint32_t)kind, node};
    browse->node_changed(browse, &event, change);
}

unsigned db_browse_network_word(uint32_t network) { return network < 2 ? network : DB_BROWSE_NUM_NETWORK_WORDS - 1; }

/* Returns whether this network's word changed, not whether flags did: with the bit set on networks
   0 and 1, clearing it on 0 returns true while flags keeps it. Networks 2 and up share the last
   word, so clearing a bit for one clears it for all of them. */
aud_bool db_browse_set_network_bit(uint32_t words[DB_BROWSE_NUM_NETWORK_WORDS], uint32_t *flags, uint32_t network,
                                   uint32_t bit, aud_bool on)
{
    uint32_t *word = &words[db_browse_network_word(network)];
    const uint32_t before = *word;
    *word = on ? (*word | bit) : (*word & ~bit);
    *flags = words[0] | words[1] | words[2];
    return *word != before;
}

/* Only ever raises *changed, so one flag, set to false beforehand, can gather several fields. All
   size bytes are compared, so in a text buffer the bytes after the terminator count too. */
void db_browse_copy_field(void *field, const void *value, size_t size, aud_bool *changed)
{
    if (memcmp(field, value, size) != 0) {
        memcpy(field, value, size);
        *changed = true;
    }
}

void db_browse_tree_merged(db_browse_tree *tree, db_browse_node *node, aud_bool created, aud_bool changed)
{
    if (!created && !changed)
        return;
    /* Set even when no callback is installed, as the report then returns without a trace. A node
       both created and changed is reported as added only. */
    tree->browse->network_changed = true;
    db_browse_tree_report(tree, DB_BROWSE_NODE_DEVICE, node, created ? DB_BROWSE_CHANGE_ADDED : DB_BROWSE_CHANGE_CHANGED);
}

db_browse_tree *db_browse_get_tree(db_browse *browse) { return browse ? &browse->tree : NULL; }
unsigned db_browse_tree_num_nodes(const db_browse_tree *tree) { return tree ? tree->num_nodes : 0; }
db_browse_node *db_browse_tree_node_at(const db_browse_tree *tree, unsigned index)
{
    return tree && index < tree->num_nodes ? tree->nodes[index] : NULL;
}

uint32_t db_browse_node_get_flags(const db_browse_node *node) { return node ? node->flags : 0; }
const char *db_browse_node_get_name(const db_browse_node *node) { return node ? node->name : NULL; }
const uint8_t *db_browse_node_get_device_id(const db_browse_node *node)
{
    if (!node)
        return NULL;
    /* The conmon id wins when a device advertises both kinds. The result points into the node and
       dies with it. */
    if (node->flags & DB_BROWSE_TYPE_FLAG_CONMON_DEVICE)
        return node->conmon.device_id;
    if (node->flags & DB_BROWSE_TYPE_FLAG_VIA_DEVICE)
        return node->via.device_id;
    return NULL;
}
