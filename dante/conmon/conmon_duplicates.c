/*
 * Recognises repeated messages, such as copies arriving over a second network, by sequence number
 * and source within a time window. A lookup that finds nothing records the message in the same
 * call, in a fixed ring of slots. The table must be initialised first, and it has no lock of its
 * own.
 */
#include "conmon_channel.h"

#include <string.h>

void conmon_duplicate_table_init(conmon_duplicate_table *table)
{
    memset(table, 0, sizeof *table);
    table->window_seconds = CONMON_DUPLICATE_WINDOW_SECONDS;
}

/* True when `then` lies less than `window` seconds before `now` (both on the
 * monotonic clock). */
static aud_bool conmon_within(const aud_timeval *then, const aud_timeval *now, uint16_t window)
{
    /* Signed 64-bit arithmetic lets the microsecond part go negative: 1.9 s to 2.1 s gives 1000000
       - 800000 = 200000. */
    int64_t elapsed = ((int64_t)now->tv_sec - then->tv_sec) * 1000000 + ((int64_t)now->tv_usec - then->tv_usec);
    return elapsed < (int64_t)window * 1000000;
}

aud_bool conmon_duplicate_table_check(conmon_duplicate_table *table, uint16_t seqnum,
                                      const conmon_instance_id *source, uint16_t network,
                                      const aud_socket_address *sender, const aud_timeval *now)
{
    for (unsigned i = 0; i < CONMON_DUPLICATE_ENTRIES; i++) {
        conmon_duplicate_entry *e = &table->entries[i];
        /* A networks mask of 0 marks an empty slot. */
        if (e->networks && e->seqnum == seqnum && e->source.instance == source->instance
            && memcmp(e->source.device_id, source->device_id, CONMON_DEVICE_ID_SIZE) == 0
            && conmon_within(&e->arrival, now, table->window_seconds)) {
            if (network < CONMON_MAX_NETWORKS) {
                /* The arrival time is left alone, so the window runs from the first copy. */
                e->networks |= (uint16_t)(1u << network);
                if (sender)
                    e->senders[network] = *sender;
            }
            return 1;
        }
    }
    /* Takes the slots in turn, overwriting the oldest record even if its window is still open. */
    conmon_duplicate_entry *e = &table->entries[table->next];
    table->next = (uint16_t)((table->next + 1) % CONMON_DUPLICATE_ENTRIES);
    memset(e, 0, sizeof *e);
    e->seqnum = seqnum;
    e->source = *source;
    e->arrival = *now;
    if (network < CONMON_MAX_NETWORKS) {
        e->networks = (uint16_t)(1u << network);
        if (sender)
            e->senders[network] = *sender;
    }
    return 0;
}
