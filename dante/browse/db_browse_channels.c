/*
 * Keeps the channels of a device sorted by id and the labels of a channel sorted by name without
 * regard to case. The get functions search for the place and insert a zeroed record there if none
 * matches; the remove functions close the gap and free the record. The arrays hold pointers, so a
 * record keeps its address when an array grows or shifts, and the back pointers to node and
 * channel stay valid. Nothing here reports changes; that is left to the callers.
 */
#include "db_browse_private.h"

#include "aud_string.h"

#include <stdlib.h>
#include <string.h>

#define DB_BROWSE_CHANNELS_INITIAL_CAPACITY 2

/* Room for one more in an array of record pointers: the array itself, or
 * its larger copy; NULL when out of memory (the array is unchanged). */
static void *grow(void *array, unsigned count, unsigned *capacity)
{
    if (count < *capacity)
        return array;
    /* Capacities run 2, 4, 8 and so on. *capacity is raised only after realloc succeeds, so it
       matches the block on failure too. */
    const unsigned bigger = *capacity ? *capacity * 2 : DB_BROWSE_CHANNELS_INITIAL_CAPACITY;
    void *grown = realloc(array, bigger * sizeof(void *));
    if (grown)
        *capacity = bigger;
    return grown;
}

void db_browse_channel_free(db_browse_channel *channel)
{
    if (!channel)
        return;
    for (unsigned i = 0; i < channel->num_names; ++i)
        free(channel->names[i]);
    free(channel->names);
    free(channel);
}

db_browse_channel *db_browse_node_find_channel(const db_browse_node *node, uint16_t id)
{
    if (!node)
        return NULL;
    /* The order by id ends the search early: with ids 1, 4 and 9, a search for 5 stops at 9. */
    for (unsigned i = 0; i < node->num_channels && node->channels[i]->id <= id; ++i) {
        if (node->channels[i]->id == id)
            return node->channels[i];
    }
    return NULL;
}

aud_error db_browse_node_get_channel(db_browse_node *node, uint16_t id, db_browse_channel **channel,
                                     aud_bool *created)
{
    *created = false;
    unsigned at = 0;
    while (at < node->num_channels && node->channels[at]->id < id)
        ++at;
    if (at < node->num_channels && node->channels[at]->id == id) {
        *channel = node->channels[at];
        return AUD_SUCCESS;
    }
    db_browse_channel **channels = grow(node->channels, node->num_channels, &node->channels_capacity);
    if (!channels)
        return AUD_ERR_NOMEMORY;
    /* Stored before the next allocation, since realloc may have moved the block and freed the old
       one. If calloc then fails, the node merely has a spare slot. */
    node->channels = channels;
    db_browse_channel *fresh = calloc(1, sizeof *fresh);
    if (!fresh)
        return AUD_ERR_NOMEMORY;
    fresh->node = node;
    fresh->id = id;
    /* With ids 1, 4 and 9, a new 5 gets at = 2 and one pointer, that of 9, moves up to index 3. */
    memmove(&node->channels[at + 1], &node->channels[at], (node->num_channels - at) * sizeof node->channels[0]);
    node->channels[at] = fresh;
    ++node->num_channels;
    *channel = fresh;
    *created = true;
    return AUD_SUCCESS;
}

db_browse_channel_name *db_browse_channel_find_name(const db_browse_channel *channel, const char *name)
{
    for (unsigned i = 0; i < channel->num_names; ++i) {
        if (aud_strcasecmp(channel->names[i]->name, name) == 0)
            return channel->names[i];
    }
    return NULL;
}

aud_error db_browse_channel_get_name(db_browse_channel *channel, const char *name, db_browse_channel_name **entry,
                                     aud_bool *created)
{
    *created = false;
    /* The length limit ensures that the copy below never cuts a name short, which could make two
       labels equal. */
    if (!name || !*name || strlen(name) >= DB_BROWSE_NAME_SIZE)
        return AUD_ERR_INVALIDPARAMETER;
    unsigned at = 0;
    /* Uses the same comparison as the lookup, so names differing only in case share one entry. */
    while (at < channel->num_names && aud_strcasecmp(channel->names[at]->name, name) < 0)
        ++at;
    if (at < channel->num_names && aud_strcasecmp(channel->names[at]->name, name) == 0) {
        *entry = channel->names[at];
        return AUD_SUCCESS;
    }
    db_browse_channel_name **names = grow(channel->names, channel->num_names, &channel->names_capacity);
    if (!names)
        return AUD_ERR_NOMEMORY;
    channel->names = names;
    db_browse_channel_name *fresh = calloc(1, sizeof *fresh);
    if (!fresh)
        return AUD_ERR_NOMEMORY;
    fresh->channel = channel;
    aud_strlcpy(fresh->name, name, sizeof fresh->name);
    memmove(&channel->names[at + 1], &channel->names[at], (channel->num_names - at) * sizeof channel->names[0]);
    channel->names[at] = fresh;
    ++channel->num_names;
    *entry = fresh;
    *created = true;
    return AUD_SUCCESS;
}

void db_browse_channel_remove_name(db_browse_channel *channel, db_browse_channel_name *entry)
{
    for (unsigned i = 0; i < channel->num_names; ++i) {
        if (channel->names[i] == entry) {
            /* Of three names, removing the first moves two pointers and removing the last moves
               none. */
            memmove(&channel->names[i], &channel->names[i + 1], (channel->num_names - i - 1) * sizeof channel->names[0]);
            --channel->num_names;
            break;
        }
    }
    /* Runs even if the entry was not in the array, so the caller's pointer is dead in either case. */
    free(entry);
}

void db_browse_node_remove_channel(db_browse_node *node, db_browse_channel *channel)
{
    for (unsigned i = 0; i < node->num_channels; ++i) {
        if (node->channels[i] == channel) {
            memmove(&node->channels[i], &node->channels[i + 1], (node->num_channels - i - 1) * sizeof node->channels[0]);
            --node->num_channels;
            break;
        }
    }
    /* Frees the labels with the channel, so pointers to them end here too. The node's array keeps
       its capacity for later channels. */
    db_browse_channel_free(channel);
}
