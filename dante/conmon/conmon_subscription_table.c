/*
 * Keeps subscriptions in an array whose size is fixed at creation. A record is free while its
 * flags are 0: adding takes the first free one, and finding and counting skip the free ones. The
 * pointers handed out point into the array, so they last until the table is deleted.
 */
#include "conmon_subscription.h"

#include <stdlib.h>
#include <string.h>

#include "aud_string.h"

conmon_subscription_table *conmon_subscription_table_new(uint16_t capacity)
{
    if (!capacity)
        return NULL;
    conmon_subscription_table *table = calloc(1, sizeof *table);
    if (!table)
        return NULL;
    /* Zeroed memory makes each record start out free. */
    table->records = calloc(capacity, sizeof *table->records);
    if (!table->records) {
        free(table);
        return NULL;
    }
    table->capacity = capacity;
    return table;
}

void conmon_subscription_table_clear(conmon_subscription_table *table)
{
    if (table)
        memset(table->records, 0, (size_t)table->capacity * sizeof *table->records);
}

void conmon_subscription_table_delete(conmon_subscription_table *table)
{
    if (!table)
        return;
    free(table->records);
    free(table);
}

/* This is the capacity, free records included; conmon_subscription_table_count_in_use gives the
   occupied ones. */
uint16_t conmon_subscription_table_get_count(const conmon_subscription_table *table)
{
    return table ? table->capacity : 0;
}

/* May return a free record, so look at its flags before using it. */
conmon_subscription *conmon_subscription_table_get(conmon_subscription_table *table, uint16_t i)
{
    return table && i < table->capacity ? &table->records[i] : NULL;
}

/* Adding does not look for duplicates, so of several matching records the one with the lowest
   position is found. */
conmon_subscription *conmon_subscription_table_find(conmon_subscription_table *table,
                                                    conmon_channel_type channel_type, const char *name,
                                                    uint16_t index)
{
    if (!table)
        return NULL;
    if (!name)
        name = "";
    for (uint16_t i = 0; i < table->capacity; i++) {
        conmon_subscription *sub = &table->records[i];
        if (sub->flags && sub->channel_type == channel_type && sub->index == index
            && aud_strcaseequal(sub->name, name))
            return sub;
    }
    return NULL;
}

uint16_t conmon_subscription_table_count_in_use(const conmon_subscription_table *table)
{
    uint16_t n = 0;
    for (uint16_t i = 0; table && i < table->capacity; i++)
        n += table->records[i].flags != 0;
    return n;
}

aud_error conmon_subscription_table_add(conmon_subscription_table *table, conmon_channel_type channel_type,
                                        const char *name, uint16_t index, conmon_subscription_status status,
                                        conmon_subscription **sub_out)
{
    if (!table)
        return AUD_ERR_INVALIDPARAMETER;
    /* The scan stops at 32 characters, so a name of 31 passes and a longer one is refused. */
    if (name && strnlen(name, CONMON_NAME_SIZE) > CONMON_NAME_MAX_LENGTH)
        return AUD_ERR_INVALIDPARAMETER;
    for (uint16_t i = 0; i < table->capacity; i++) {
        conmon_subscription *sub = &table->records[i];
        if (sub->flags)
            continue;
        /* The slot counts as taken only once its flags are nonzero; were they left at 0, the next
           add would choose it again. */
        conmon_subscription_init(sub, channel_type, name, index, status);
        if (sub_out)
            *sub_out = sub;
        return AUD_SUCCESS;
    }
    return AUD_ERR_NOBUFS;
}
