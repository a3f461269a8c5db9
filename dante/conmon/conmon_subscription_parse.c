/*
 * Turns the records of a subscription list message into conmon_subscription structs. The message
 * version picks one of two layouts, each with its own record start and record size, and later
 * versions add fields. A caller takes the count and then parses indexes 0 to count - 1 in whatever
 * order it likes, since each parse checks the message afresh and nothing is kept between calls.
 */
#include "conmon_subscription.h"

#include <string.h>

#include "conmon_control.h"
#include "conmon_control_layout.h"
#include "conmon_wire.h"

/* A Subscribe response or Subscriptions Changed event that validates. */
static aud_bool conmon_subscription_list(const uint8_t *msg, size_t size)
{
    if (!msg || conmon_control_validate(msg, size) != 0)
        return 0;
    uint16_t opcode = conmon_control_get_opcode(msg);
    uint16_t kind = conmon_control_get_status(msg);
    return (opcode == CONMON_OPCODE_SUBSCRIBE && kind == CONMON_CONTROL_RESPONSE)
           || (opcode == CONMON_OPCODE_SUBSCRIPTIONS_CHANGED && kind == CONMON_CONTROL_EVENT);
}

uint16_t conmon_control_subscriptions_fitting(uint16_t version, size_t buffer_size)
{
    aud_bool current = version >= CONMON_CONTROL_VERSION_1100;
    size_t first = current ? CM_SUBS_RECORDS : CM_SUBS_OLD_RECORDS;
    size_t record = current ? CM_SUBS_RECORD_SIZE : CM_SUBS_OLD_RECORD_SIZE;
    /* A buffer no larger than the part before the records gives 0 instead of wrapping the unsigned
       subtraction; the division drops a partial record at the end. */
    size_t n = buffer_size > first ? (buffer_size - first) / record : 0;
    return n > 0xFFFFu ? 0xFFFFu : (uint16_t)n;
}

/* Gives 0 for a message that does not validate too, so a caller cannot tell it from an empty list. */
uint16_t conmon_control_get_subscription_count(const uint8_t *msg, size_t size)
{
    if (!conmon_subscription_list(msg, size) || size < CM_SUBS_COUNT + 2)
        return 0;
    return conmon_wire_le16(msg + CM_SUBS_COUNT);
}

aud_bool conmon_control_subscriptions_are_remote(const uint8_t *msg, size_t size)
{
    /* Older messages are taken as remote, and so are missing or short ones; the size test must
       precede the version read. */
    if (!msg || size < CONMON_CONTROL_HEAD_SIZE || conmon_control_get_version(msg) < CONMON_CONTROL_VERSION_1100)
        return 1;
    return size >= CM_SUBS_REMOTE + 2 && conmon_wire_le16(msg + CM_SUBS_REMOTE) != 0;
}

aud_error conmon_control_parse_subscription(const uint8_t *msg, size_t size, uint16_t i, conmon_subscription *sub)
{
    if (!sub)
        return AUD_ERR_INVALIDPARAMETER;
    /* Cleared before the checks, so a refused call leaves flags at 0, and fields that the version
       lacks read as 0. */
    memset(sub, 0, sizeof *sub);
    if (!conmon_subscription_list(msg, size))
        return AUD_ERR_INVALIDDATA;
    if (i >= conmon_control_get_subscription_count(msg, size))
        return AUD_ERR_RANGE;
    uint16_t version = conmon_control_get_version(msg);
    aud_bool current = version >= CONMON_CONTROL_VERSION_1100;
    /* The validator has checked that every record lies inside the message. */
    const uint8_t *r = msg + (current ? CM_SUBS_RECORDS + (size_t)i * CM_SUBS_RECORD_SIZE
                                      : CM_SUBS_OLD_RECORDS + (size_t)i * CM_SUBS_OLD_RECORD_SIZE);
    uint8_t wire_flags = r[CM_SUB_FLAGS];
    sub->flags = CONMON_SUBSCRIPTION_FLAG_IN_USE;
    sub->channel_type = conmon_wire_le16(r + CM_SUB_TYPE);
    /* The record is passed as if it were the whole message, ending where the name field ends, so
       the copy cannot run past it. */
    conmon_wire_copy_text(sub->name, sizeof sub->name, r, CM_SUB_NAME + CONMON_NAME_SIZE, CM_SUB_NAME,
                          CONMON_NAME_SIZE);
    sub->status = conmon_wire_le16(r + CM_SUB_STATUS);
    if (wire_flags & CM_SUB_FLAG_CONNECTION) {
        sub->flags |= CONMON_SUBSCRIPTION_FLAG_CONNECTION;
        memcpy(sub->connection.device_id, r + CM_SUB_CONNECTION, CONMON_DEVICE_ID_SIZE);
        sub->connection.instance = conmon_wire_le16(r + CM_SUB_CONNECTION + CONMON_DEVICE_ID_SIZE);
    }
    if (!current)
        return AUD_SUCCESS;
    sub->index = conmon_wire_le16(r + CM_SUB_INDEX);
    if (version >= CONMON_CONTROL_VERSION_1300) {
        sub->state_words[0] = r[CM_SUB_STATE0];
        sub->state_words[1] = r[CM_SUB_STATE1];
    }
    if (wire_flags & CM_SUB_FLAG_ADDRESSES) {
        const uint8_t *a = r + CM_SUB_ADDRESSES;
        uint16_t count = conmon_wire_le16(a + CM_ADDR_COUNT);
        sub->flags |= CONMON_SUBSCRIPTION_FLAG_ADDRESSES;
        sub->addresses.count = count < CONMON_MAX_SUBSCRIPTION_ADDRESSES ? count : CONMON_MAX_SUBSCRIPTION_ADDRESSES;
        sub->addresses.mask = conmon_wire_le16(a + CM_ADDR_MASK) & 0x3u;
        for (uint16_t k = 0; k < sub->addresses.count; k++) {
            const uint8_t *e = a + CM_ADDR_ENTRY + k * CM_ADDR_ENTRY_SIZE;
            memcpy(&sub->addresses.addresses[k].address, e, 4);
            /* The port is big-endian, unlike the 16-bit fields above, so bytes 0x13 0x88 give
               5000; the address is copied as it lies in the message. */
            sub->addresses.addresses[k].port = conmon_wire_be16(e + CM_ADDR_ENTRY_PORT);
        }
    }
    return AUD_SUCCESS;
}
