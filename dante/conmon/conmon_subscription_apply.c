/*
 * Applies a received subscription list to a client's tables. The message is validated, its opcode
 * checked and its records counted, and then the whole list goes one of two ways. Remote records
 * are merged into existing ones with changes noted, while local records replace their table by
 * position. The changed list holds pointers into the remote table, not copies, and remote records
 * the message does not mention stay as they are.
 */
#include "conmon_subscription.h"

#include "conmon_control.h"

/* Appends sub to the changed list once, while there is room. */
static void conmon_note_changed(conmon_subscription *sub, conmon_subscription **changed, uint16_t capacity,
                                uint16_t *num_changed)
{
    /* The same record can occur more than once in a message, so the list is searched before
       appending. */
    for (uint16_t i = 0; i < *num_changed; i++) {
        if (changed[i] == sub)
            return;
    }
    if (*num_changed < capacity)
        changed[(*num_changed)++] = sub;
}

static aud_error conmon_apply_remote(conmon_subscription_table *remote, const uint8_t *msg, size_t size,
                                     uint16_t count, conmon_subscription **changed, uint16_t capacity,
                                     uint16_t *num_changed)
{
    for (uint16_t i = 0; i < count; i++) {
        /* Parsed into a temporary so that the stored record still has its old values to compare
           with. */
        conmon_subscription in;
        aud_error result = conmon_control_parse_subscription(msg, size, i, &in);
        /* Records merged before a failure stay merged and noted; the pass is not rolled back. */
        if (result)
            return result;
        conmon_subscription *sub = conmon_subscription_table_find(remote, in.channel_type, in.name, in.index);
        /* Adding already stores the status, so a new record without blocks may show no change in
           the setters. This flag gets it reported all the same. */
        aud_bool is_new = !sub;
        if (is_new) {
            result = conmon_subscription_table_add(remote, in.channel_type, in.name, in.index, in.status, &sub);
            if (result)
                return result;
        }
        /* The getter gives NULL for a block the message lacks, which removes it from the stored
           record. */
        aud_bool now_changed = conmon_subscription_set_connection_info(sub, conmon_subscription_get_connection_info(&in));
        /* Joined with |= so that every setter runs; a short-circuiting || would leave later fields
           stale after the first change. */
        now_changed |= conmon_subscription_set_addresses(sub, conmon_subscription_get_addresses(&in));
        now_changed |= conmon_subscription_set_status(sub, in.status);
        now_changed |= conmon_subscription_set_state_words(sub, in.state_words[0], in.state_words[1]);
        /* Without a changed list the merge still happens and the number stays 0. */
        if ((is_new || now_changed) && changed)
            conmon_note_changed(sub, changed, capacity, num_changed);
    }
    return AUD_SUCCESS;
}

static void conmon_apply_local(conmon_subscription_table *local, const uint8_t *msg, size_t size, uint16_t count)
{
    conmon_subscription_table_clear(local);
    /* Record i goes to slot i without a lookup. With 100 records and a capacity of 96 the last
       four are dropped. */
    for (uint16_t i = 0; i < count && i < local->capacity; i++) {
        conmon_subscription *sub = &local->records[i];
        if (conmon_control_parse_subscription(msg, size, i, sub) == AUD_SUCCESS)
            conmon_subscription_make_socket_addresses(sub);
    }
}

aud_error conmon_subscription_apply_message(conmon_subscription_table *remote, conmon_subscription_table *local,
                                            aud_bool tx_metering_enabled, const uint8_t *msg, size_t size,
                                            conmon_subscription **changed, uint16_t changed_capacity,
                                            uint16_t *num_changed)
{
    /* Both are required even for a local list, while local and changed may be NULL. */
    if (!remote || !num_changed)
        return AUD_ERR_INVALIDPARAMETER;
    *num_changed = 0;
    /* Must come before the opcode is read, since that getter is given no size. */
    if (!msg || conmon_control_validate(msg, size) != 0)
        return AUD_ERR_INVALIDDATA;
    uint16_t opcode = conmon_control_get_opcode(msg);
    if (opcode != CONMON_OPCODE_SUBSCRIBE && opcode != CONMON_OPCODE_SUBSCRIPTIONS_CHANGED)
        return AUD_ERR_INVALIDDATA;
    uint16_t count = conmon_control_get_subscription_count(msg, size);
    if (conmon_control_subscriptions_are_remote(msg, size))
        return conmon_apply_remote(remote, msg, size, count, changed, changed_capacity, num_changed);
    /* With metering off the list is ignored: the local table keeps its contents and the call
       succeeds. */
    if (tx_metering_enabled && local)
        conmon_apply_local(local, msg, size, count);
    return AUD_SUCCESS;
}
