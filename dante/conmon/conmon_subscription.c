/*
 * Creates and updates single subscription records. Bits in the flags tell whether the connection
 * and address blocks are present, and the getters return NULL for an absent one. Each setter
 * compares before it writes and returns whether the record changed, which lets a caller report
 * real changes only. The socket addresses are derived from the address block and are not refreshed
 * by the setters, so they must be made again after it changes. Except for init and clear, the
 * record functions expect a record that is not NULL.
 */
#include "conmon_subscription.h"

#include <string.h>

const char *conmon_subscription_status_name(conmon_subscription_status status)
{
    switch (status) {
    case CONMON_SUBSCRIPTION_STATUS_NONE: return "none";
    case CONMON_SUBSCRIPTION_STATUS_PREPARING: return "preparing";
    case CONMON_SUBSCRIPTION_STATUS_RESOLVED: return "resolved";
    case CONMON_SUBSCRIPTION_STATUS_UNRESOLVED: return "unresolved";
    case CONMON_SUBSCRIPTION_STATUS_UNICAST: return "unicast";
    case CONMON_SUBSCRIPTION_STATUS_MULTICAST: return "multicast";
    case CONMON_SUBSCRIPTION_STATUS_COMMS_ERROR: return "comms error";
    case CONMON_SUBSCRIPTION_STATUS_NO_CONNECTION: return "no connection";
    case CONMON_SUBSCRIPTION_STATUS_INVALID_REPLY: return "invalid reply";
    case CONMON_SUBSCRIPTION_STATUS_TX_NO_CHANNEL: return "tx no channel";
    /* Callers must handle NULL before printing a status taken from the network. */
    default: return NULL;
    }
}

aud_error conmon_subscription_init(conmon_subscription *sub, conmon_channel_type channel_type, const char *name,
                                   uint16_t index, conmon_subscription_status status)
{
    if (!sub)
        return AUD_ERR_INVALIDPARAMETER;
    /* The bounded length keeps an unterminated name from being read past CONMON_NAME_SIZE bytes. */
    size_t n = name ? strnlen(name, CONMON_NAME_SIZE) : 0;
    /* Refused before the memset, so the record keeps its old contents on failure. */
    if (n > CONMON_NAME_MAX_LENGTH)
        return AUD_ERR_INVALIDPARAMETER;
    /* This also terminates the name, which is copied below without its final zero, and leaves both
       block flags off. */
    memset(sub, 0, sizeof *sub);
    sub->flags = CONMON_SUBSCRIPTION_FLAG_IN_USE;
    sub->channel_type = channel_type;
    if (n)
        memcpy(sub->name, name, n);
    sub->index = index;
    sub->status = status;
    return AUD_SUCCESS;
}

void conmon_subscription_clear(conmon_subscription *sub)
{
    if (sub)
        memset(sub, 0, sizeof *sub);
}

aud_bool conmon_subscription_set_connection_info(conmon_subscription *sub, const conmon_instance_id *connection)
{
    aud_bool present = (sub->flags & CONMON_SUBSCRIPTION_FLAG_CONNECTION) != 0;
    /* NULL removes the block. Removing one that is not there is no change. */
    if (!connection) {
        if (!present)
            return 0;
        sub->flags &= ~CONMON_SUBSCRIPTION_FLAG_CONNECTION;
        memset(&sub->connection, 0, sizeof sub->connection);
        return 1;
    }
    /* Only the id and the instance are compared, so padding cannot cause a false change. Without
       the flag the stored bytes are ignored, and a first connection counts as a change whatever it
       holds. */
    if (present && memcmp(sub->connection.device_id, connection->device_id, CONMON_DEVICE_ID_SIZE) == 0
        && sub->connection.instance == connection->instance)
        return 0;
    sub->flags |= CONMON_SUBSCRIPTION_FLAG_CONNECTION;
    sub->connection = *connection;
    return 1;
}

aud_bool conmon_address_block_equal(const conmon_address_block *a, const conmon_address_block *b)
{
    if (a->count != b->count)
        return 0;
    /* The second bound protects the array when a caller's block carries a count above 2. */
    for (uint16_t i = 0; i < a->count && i < CONMON_MAX_SUBSCRIPTION_ADDRESSES; i++) {
        /* Address and port are compared even where both mask bits are clear. Mask bits at or above
           the count are ignored. */
        if (((a->mask >> i) & 1) != ((b->mask >> i) & 1) || a->addresses[i].address != b->addresses[i].address
            || a->addresses[i].port != b->addresses[i].port)
            return 0;
    }
    return 1;
}

aud_bool conmon_subscription_set_addresses(conmon_subscription *sub, const conmon_address_block *addresses)
{
    aud_bool present = (sub->flags & CONMON_SUBSCRIPTION_FLAG_ADDRESSES) != 0;
    if (!addresses) {
        if (!present)
            return 0;
        sub->flags &= ~CONMON_SUBSCRIPTION_FLAG_ADDRESSES;
        memset(&sub->addresses, 0, sizeof sub->addresses);
        return 1;
    }
    /* Only two entries exist: a larger count or further mask bits would
     * name addresses the block does not hold. */
    conmon_address_block block;
    /* An entry beyond the count is stored as zeros, not as leftover stack bytes. */
    memset(&block, 0, sizeof block);
    /* A count of 5 with mask 0x7 is stored as count 2 with mask 0x3. */
    block.count = addresses->count < CONMON_MAX_SUBSCRIPTION_ADDRESSES ? addresses->count
                                                                        : CONMON_MAX_SUBSCRIPTION_ADDRESSES;
    block.mask = addresses->mask & 0x3u;
    for (uint16_t i = 0; i < block.count; i++)
        block.addresses[i] = addresses->addresses[i];
    /* Compared after clamping: a raw count of 5 would never equal the stored 2, and the same block
       would be reported as changed every time. */
    if (present && conmon_address_block_equal(&sub->addresses, &block))
        return 0;
    sub->flags |= CONMON_SUBSCRIPTION_FLAG_ADDRESSES;
    sub->addresses = block;
    return 1;
}

aud_bool conmon_subscription_set_status(conmon_subscription *sub, conmon_subscription_status status)
{
    if (sub->status == status)
        return 0;
    sub->status = status;
    return 1;
}

aud_bool conmon_subscription_set_state_words(conmon_subscription *sub, uint16_t first, uint16_t second)
{
    /* Going from first word 0 to 0x000C with second word 0x0006 stores 0x0004. While the first
       word stays the same, the second is stored as given. */
    if (sub->state_words[0] != first)
        second &= first;
    if (sub->state_words[0] == first && sub->state_words[1] == second)
        return 0;
    sub->state_words[0] = first;
    sub->state_words[1] = second;
    return 1;
}

conmon_subscription_status conmon_subscription_get_status(const conmon_subscription *sub)
{
    return sub->status;
}

/* The pointer leads into the record, so later setters change what it shows. */
const conmon_instance_id *conmon_subscription_get_connection_info(const conmon_subscription *sub)
{
    return sub->flags & CONMON_SUBSCRIPTION_FLAG_CONNECTION ? &sub->connection : NULL;
}

const conmon_address_block *conmon_subscription_get_addresses(const conmon_subscription *sub)
{
    return sub->flags & CONMON_SUBSCRIPTION_FLAG_ADDRESSES ? &sub->addresses : NULL;
}

void conmon_subscription_make_socket_addresses(conmon_subscription *sub)
{
    /* Cleared first, so entries skipped below, or both without a block, do not keep addresses from
       an earlier call. */
    memset(sub->socket_addresses, 0, sizeof sub->socket_addresses);
    const conmon_address_block *block = conmon_subscription_get_addresses(sub);
    if (!block)
        return;
    for (uint16_t i = 0; i < block->count && i < CONMON_MAX_SUBSCRIPTION_ADDRESSES; i++) {
        /* Positions are kept: count 2 with mask 0x2 fills entry 1 and leaves entry 0 unset. */
        if (!((block->mask >> i) & 1))
            continue;
        aud_socket_address_init(&sub->socket_addresses[i], block->addresses[i].address, block->addresses[i].port);
    }
}
