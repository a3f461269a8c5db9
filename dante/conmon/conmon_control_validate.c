/*
 * Decides whether a control message is well formed, returning 0 or the status that names the first
 * fault found. conmon_control_validate works from the head inward: size, version, length word,
 * kind, opcode, then a body check picked by opcode that may also depend on kind and version. Each
 * body check proves that a fixed field is present before reading it, and the parsers depend on
 * this. Nothing is stored or modified, so a message can be validated repeatedly.
 */
#include "conmon_control.h"

#include "conmon_control_layout.h"
#include "conmon_message.h"
#include "conmon_wire.h"

/* Each check returns 0 or the status naming the fault. */

static uint16_t conmon_check_name(const uint8_t *msg, size_t size, size_t at, size_t field)
{
    return conmon_wire_field_terminated(msg, size, at, field) ? 0 : CONMON_CONTROL_INVALID_DATA;
}

/* A conmon message at `at` must have a length word of 24 to 1472 and lie
 * inside the datagram. */
static uint16_t conmon_check_embedded(const uint8_t *msg, size_t size, size_t at)
{
    /* The embedded head must be present before its length word at +2 can be read. That word is
       big-endian, unlike the words of the control message around it. */
    if (size < at + CONMON_MESSAGE_HEAD_SIZE)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t length = conmon_wire_be16(msg + at + 2);
    if (length < CONMON_MESSAGE_HEAD_SIZE || length > CONMON_MESSAGE_MAX_SIZE)
        return CONMON_CONTROL_INVALID_DATA;
    /* Bytes after the embedded message are allowed: at 52 with a length of 100, any size from 152
       up passes. */
    return at + length <= size ? 0 : CONMON_CONTROL_INVALID_SIZE;
}

/* The network entries of a Connect response or a Networks Changed event, as
 * announced: the message is exactly offset + count entries of entry_size
 * bytes, and the entries start after the fixed part. */
static uint16_t conmon_check_entries(size_t size, size_t fixed, uint16_t count, uint16_t entry_size,
                                     uint16_t offset)
{
    /* A smaller offset would make the entries overlap the fixed fields. */
    if (offset < fixed)
        return CONMON_CONTROL_INVALID_DATA;
    /* Two entries of 36 bytes at offset 324 need a size of exactly 396. The casts keep the product
       out of int; the largest sum, 65535 + 65535 * 65535 = 4294901760, still fits in 32 bits.
       Small entry sizes, even 0, are not refused here, because conmon_read_networks takes nothing
       from entries below 36 bytes. */
    return (size_t)offset + (size_t)count * entry_size == size ? 0 : CONMON_CONTROL_INVALID_DATA;
}

static uint16_t conmon_check_connect(const uint8_t *msg, size_t size, uint16_t version, uint16_t kind)
{
    /* From version 0x1400 on the request has a fixed part of 44 bytes with a 32-byte name field.
       Before that the name runs to the end of the message, so the field width is whatever remains
       after byte 10. */
    if (kind == CONMON_CONTROL_REQUEST) {
        if (version >= CONMON_CONTROL_VERSION_1400) {
            if (size < CM_CONNECT_SIZE)
                return CONMON_CONTROL_INVALID_SIZE;
            return conmon_check_name(msg, size, CM_CONNECT_NAME, CONMON_NAME_SIZE);
        }
        /* At least one name byte must exist; this also keeps the subtraction below from reaching 0
           or wrapping. */
        if (size <= CM_CONNECT_NAME)
            return CONMON_CONTROL_INVALID_SIZE;
        return conmon_check_name(msg, size, CM_CONNECT_NAME, size - CM_CONNECT_NAME);
    }
    /* Only responses get here, since conmon_control_validate refuses this opcode as an event. The
       old form has no entry size or offset of its own, so constants stand in: one network makes 56
       + 88 = 144 bytes. */
    if (version < CONMON_CONTROL_VERSION_1200) {
        if (size < CM_CONNECT_OLD_ENTRIES)
            return CONMON_CONTROL_INVALID_SIZE;
        uint16_t count = conmon_wire_le16(msg + CM_CONNECT_OLD_COUNT);
        if (conmon_check_entries(size, CM_CONNECT_OLD_ENTRIES, count, CM_NET_OLD_SIZE, CM_CONNECT_OLD_ENTRIES))
            return CONMON_CONTROL_INVALID_DATA;
        return conmon_check_name(msg, size, CM_CONNECT_OLD_NAME, CONMON_NAME_SIZE);
    }
    if (size < CM_CONNECT_FIXED)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t status = conmon_check_entries(size, CM_CONNECT_FIXED, conmon_wire_le16(msg + CM_CONNECT_COUNT),
                                           conmon_wire_le16(msg + CM_CONNECT_ENTRY_SIZE),
                                           conmon_wire_le16(msg + CM_CONNECT_ENTRY_OFFSET));
    /* Later checks run only while no fault is known, so the first one is reported. */
    if (!status)
        status = conmon_check_name(msg, size, CM_CONNECT_DEVICE_NAME, CONMON_NAME_SIZE);
    if (!status)
        status = conmon_check_name(msg, size, CM_CONNECT_DOMAIN, CONMON_DOMAIN_SIZE);
    return status;
}

static uint16_t conmon_check_register(const uint8_t *msg, size_t size, uint16_t version, uint16_t kind)
{
    if (kind != CONMON_CONTROL_REQUEST)
        return 0;
    /* The size must match exactly: 16 bytes from version 0x1100 on, where a port word follows the
       index, and 14 before. */
    size_t expected = version >= CONMON_CONTROL_VERSION_1100 ? CM_REGISTER_SIZE : CM_REGISTER_OLD_SIZE;
    if (size != expected)
        return CONMON_CONTROL_INVALID_SIZE;
    /* The channel type must be a known one and the index 0 or 1. */
    if (conmon_wire_le16(msg + CM_REGISTER_TYPE) >= CONMON_NUM_CHANNEL_TYPES
        || conmon_wire_le16(msg + CM_REGISTER_INDEX) > 1)
        return CONMON_CONTROL_INVALID_DATA;
    return 0;
}

static uint16_t conmon_check_subscribe_request(const uint8_t *msg, size_t size, uint16_t version)
{
    /* The port word inserted at 12 from version 0x1100 on pushes the name from 12 to 14. */
    size_t name_at = version >= CONMON_CONTROL_VERSION_1100 ? CM_SUBSCRIBE_NAME : CM_SUBSCRIBE_OLD_NAME;
    if (size <= name_at)
        return CONMON_CONTROL_INVALID_SIZE;
    conmon_channel_type type = conmon_wire_le16(msg + CM_SUBSCRIBE_TYPE);
    /* Type 0, "control" in conmon_channel_type_name, cannot be subscribed to, although Register
       accepts it. */
    if (type == 0 || type >= CONMON_NUM_CHANNEL_TYPES)
        return CONMON_CONTROL_INVALID_DATA;
    return conmon_check_name(msg, size, name_at, CONMON_NAME_SIZE);
}

/* The subscription list of a Subscribe response or a Subscriptions Changed
 * event: the records the count announces must lie inside the message, and
 * each name must be terminated within its field. */
static uint16_t conmon_check_subscriptions(const uint8_t *msg, size_t size, uint16_t version)
{
    /* From version 0x1100 on, 72-byte records start at 16; before that, 48-byte records start at
       12. */
    aud_bool current = version >= CONMON_CONTROL_VERSION_1100;
    size_t first = current ? CM_SUBS_RECORDS : CM_SUBS_OLD_RECORDS;
    size_t record = current ? CM_SUBS_RECORD_SIZE : CM_SUBS_OLD_RECORD_SIZE;
    if (size < first)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t count = conmon_wire_le16(msg + CM_SUBS_COUNT);
    /* Three current records need 16 + 3 * 72 = 232 bytes. Unlike the network entries, the list may
       be followed by further bytes. This test must precede the loop, which reads a name from each
       announced record. */
    if (first + (size_t)count * record > size)
        return CONMON_CONTROL_INVALID_DATA;
    for (uint16_t i = 0; i < count; i++) {
        if (conmon_check_name(msg, size, first + i * record + CM_SUB_NAME, CONMON_NAME_SIZE))
            return CONMON_CONTROL_INVALID_DATA;
    }
    return 0;
}

static uint16_t conmon_check_send_message(const uint8_t *msg, size_t size, uint16_t kind)
{
    if (kind != CONMON_CONTROL_REQUEST)
        return 0;
    /* 36 bytes are the 12 before the message plus its 24-byte head, the least that the shorter
       form can have. */
    if (size < CM_SEND_MIN_SIZE)
        return CONMON_CONTROL_INVALID_SIZE;
    conmon_channel_type type = conmon_wire_le16(msg + CM_SEND_TYPE);
    if (type >= CONMON_NUM_CHANNEL_TYPES)
        return CONMON_CONTROL_INVALID_DATA;
    /* Other types carry the message directly at 12. The control type addresses a named device:
       device id at 12, name at 20 and message at 52, hence the second minimum of 52 + 24 = 76. */
    if (type != CONMON_CHANNEL_TYPE_CONTROL)
        return conmon_check_embedded(msg, size, CM_SEND_CHANNEL_MESSAGE);
    if (size < CM_SEND_NAMED_MIN_SIZE)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t status = conmon_check_name(msg, size, CM_SEND_NAME, CONMON_NAME_SIZE);
    return status ? status : conmon_check_embedded(msg, size, CM_SEND_NAMED_MESSAGE);
}

static uint16_t conmon_check_networks_changed(const uint8_t *msg, size_t size, uint16_t version)
{
    /* 12 bytes cover the count at 10, which both layouts share. The entry size and offset at 12
       and 14 exist only in the later one, so they need the second test for 16 bytes. */
    if (size < CM_NETCHG_OLD_ENTRIES)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t count = conmon_wire_le16(msg + CM_NETCHG_COUNT);
    if (version < CONMON_CONTROL_VERSION_1200)
        return conmon_check_entries(size, CM_NETCHG_OLD_ENTRIES, count, CM_NET_OLD_SIZE, CM_NETCHG_OLD_ENTRIES);
    if (size < CM_NETCHG_FIXED)
        return CONMON_CONTROL_INVALID_SIZE;
    return conmon_check_entries(size, CM_NETCHG_FIXED, count, conmon_wire_le16(msg + CM_NETCHG_ENTRY_SIZE),
                                conmon_wire_le16(msg + CM_NETCHG_ENTRY_OFFSET));
}

static uint16_t conmon_check_channel_message(const uint8_t *msg, size_t size, aud_bool named)
{
    size_t at = named ? CM_NAMED_CHANNEL_MESSAGE : CM_CHANNEL_MESSAGE;
    /* This covers everything read below, since type, index and name all lie before the embedded
       message. */
    if (size < at + CONMON_MESSAGE_HEAD_SIZE)
        return CONMON_CONTROL_INVALID_SIZE;
    if (conmon_wire_le16(msg + CM_CHANNEL_TYPE) >= CONMON_NUM_CHANNEL_TYPES
        || conmon_wire_le16(msg + CM_CHANNEL_INDEX) > 1)
        return CONMON_CONTROL_INVALID_DATA;
    if (named && conmon_check_name(msg, size, CM_NAMED_CHANNEL_NAME, CONMON_NAME_SIZE))
        return CONMON_CONTROL_INVALID_DATA;
    return conmon_check_embedded(msg, size, at);
}

static uint16_t conmon_check_legacy_metering(const uint8_t *msg, size_t size)
{
    /* 18 bytes are enough to read both counts; the equation below then demands the full length. */
    if (size < CM_LEGACY_COUNT1 + 2)
        return CONMON_CONTROL_INVALID_SIZE;
    size_t c0 = conmon_wire_le16(msg + CM_LEGACY_COUNT0);
    size_t c1 = conmon_wire_le16(msg + CM_LEGACY_COUNT1);
    /* Each unit of the first count takes 16 bytes and each of the second 8: counts of 1 and 2 give
       20 + 8 * 4 = 52. */
    return CM_LEGACY_FIXED + 8 * (2 * c0 + c1) == size ? 0 : CONMON_CONTROL_INVALID_DATA;
}

static aud_bool conmon_is_event_opcode(uint16_t opcode)
{
    /* Events are recognised by range, so a number inside it without a case in conmon_check_event
       ends as not supported. */
    return opcode >= CONMON_OPCODE_NETWORKS_CHANGED && opcode <= CONMON_OPCODE_SUBSCRIPTIONS_CHANGED;
}

static uint16_t conmon_check_event(const uint8_t *msg, size_t size, uint16_t version, uint16_t opcode)
{
    switch (opcode) {
    case CONMON_OPCODE_NETWORKS_CHANGED:
        return conmon_check_networks_changed(msg, size, version);
    case CONMON_OPCODE_DANTE_DEVICE_NAME_CHANGED:
        /* The whole field must be present, even when the text in it is short; the domain event
           follows the same rule. */
        if (size < CM_NAME_EVENT_NAME + CONMON_NAME_SIZE)
            return CONMON_CONTROL_INVALID_SIZE;
        return conmon_check_name(msg, size, CM_NAME_EVENT_NAME, CONMON_NAME_SIZE);
    case CONMON_OPCODE_DNS_DOMAIN_NAME_CHANGED:
        if (size < CM_DOMAIN_EVENT_NAME + CONMON_DOMAIN_SIZE)
            return CONMON_CONTROL_INVALID_SIZE;
        return conmon_check_name(msg, size, CM_DOMAIN_EVENT_NAME, CONMON_DOMAIN_SIZE);
    case CONMON_OPCODE_CHANNEL_MESSAGE:
        return conmon_check_channel_message(msg, size, 0);
    case CONMON_OPCODE_NAMED_CHANNEL_MESSAGE:
        return conmon_check_channel_message(msg, size, 1);
    case CONMON_OPCODE_LEGACY_METERING_ADDRESSES:
        return conmon_check_legacy_metering(msg, size);
    case CONMON_OPCODE_SUBSCRIPTIONS_CHANGED:
        return conmon_check_subscriptions(msg, size, version);
    default:
        return CONMON_CONTROL_NOT_SUPPORTED;
    }
}

uint16_t conmon_control_validate(const uint8_t *msg, size_t size)
{
    /* Must come first, because the head readers check no bounds. */
    if (!msg || size < CONMON_CONTROL_HEAD_SIZE)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t version = conmon_control_get_version(msg);
    /* Only the top four bits are fixed: 0x1000 to 0x1FFF pass, 0x2000 does not. The body checks
       sort out the differences within that range. */
    if ((version >> 12) != 1)
        return CONMON_CONTROL_INVALID_VERSION;
    /* The length word must equal the received size, so both truncated and padded datagrams are
       refused. */
    if (conmon_control_get_length(msg) != size)
        return CONMON_CONTROL_INVALID_SIZE;
    uint16_t kind = conmon_control_get_status(msg);
    /* Statuses above Event are accepted on the head alone, without a look at opcode or body. A
       result of 0 therefore says nothing about the body unless the caller also checks the kind, as
       conmon_parsable does. */
    if (kind > CONMON_CONTROL_EVENT)
        return 0;
    uint16_t opcode = conmon_control_get_opcode(msg);

    if (conmon_is_event_opcode(opcode)) {
        if (kind != CONMON_CONTROL_EVENT)
            return CONMON_CONTROL_INVALID_STATUS;
        return conmon_check_event(msg, size, version, opcode);
    }
    /* Unknown opcodes are sorted out before the kind is judged, so one sent as an event reports
       not supported and not an invalid status. */
    switch (opcode) {
    case CONMON_OPCODE_NULL:
    case CONMON_OPCODE_CONNECT:
    case CONMON_OPCODE_DISCONNECT:
    case CONMON_OPCODE_SET_DANTE_DEVICE_NAME:
    case CONMON_OPCODE_SET_REMOTE_CONTROL_ALLOWED:
    case CONMON_OPCODE_REGISTER:
    case CONMON_OPCODE_DEREGISTER:
    case CONMON_OPCODE_SUBSCRIBE:
    case CONMON_OPCODE_UNSUBSCRIBE:
    case CONMON_OPCODE_ENABLE_TX_METERING:
    case CONMON_OPCODE_DISABLE_TX_METERING:
    case CONMON_OPCODE_SEND_MESSAGE:
        break;
    default:
        return CONMON_CONTROL_NOT_SUPPORTED;
    }
    /* Requests and responses are never events. */
    if (kind == CONMON_CONTROL_EVENT)
        return CONMON_CONTROL_INVALID_STATUS;

    /* Opcodes without a case here pass with only their head checked. */
    switch (opcode) {
    case CONMON_OPCODE_CONNECT:
        return conmon_check_connect(msg, size, version, kind);
    case CONMON_OPCODE_REGISTER:
    case CONMON_OPCODE_DEREGISTER:
        return conmon_check_register(msg, size, version, kind);
    case CONMON_OPCODE_SUBSCRIBE:
        if (kind == CONMON_CONTROL_REQUEST)
            return conmon_check_subscribe_request(msg, size, version);
        /* A response of the head alone carries no list. */
        return size == CONMON_CONTROL_HEAD_SIZE ? 0 : conmon_check_subscriptions(msg, size, version);
    case CONMON_OPCODE_UNSUBSCRIBE:
        /* An Unsubscribe request has the layout of a Subscribe request; its response body is not
           examined. */
        return kind == CONMON_CONTROL_REQUEST ? conmon_check_subscribe_request(msg, size, version) : 0;
    case CONMON_OPCODE_SEND_MESSAGE:
        return conmon_check_send_message(msg, size, kind);
    case CONMON_OPCODE_SET_DANTE_DEVICE_NAME:
        /* Only the response is checked for a name, the form that conmon_control_parse_device_name
           reads; a request passes with its body unexamined. */
        if (kind != CONMON_CONTROL_RESPONSE)
            return 0;
        if (size < CM_NAME_EVENT_NAME + CONMON_NAME_SIZE)
            return CONMON_CONTROL_INVALID_SIZE;
        return conmon_check_name(msg, size, CM_NAME_EVENT_NAME, CONMON_NAME_SIZE);
    default:
        return 0;
    }
}
