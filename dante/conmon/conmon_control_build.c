/*
 * Builds ConMon request messages in a buffer the caller supplies. The builders check their
 * arguments and work out the length for the protocol version, then conmon_put_head clears that
 * many bytes and writes the head, and only then are body fields filled in. That order matters: the
 * head would erase fields written earlier, and name terminators and omitted optional fields rely
 * on the cleared bytes.
 */
#include "conmon_control.h"

#include <string.h>

#include "conmon_control_layout.h"
#include "conmon_message.h"
#include "conmon_wire.h"

/* The length of a name that fits a 32-byte field, or -1 for one that does
 * not (a name is refused rather than cut: a cut name would address another
 * device). NULL counts as empty. */
static int conmon_name_length(const char *name)
{
    /* NULL and empty give the same result, so a caller that requires a name must test for NULL
       itself. */
    if (!name)
        return 0;
    /* Scanning stops at the field size, so a text of 31 characters gives 31 and any longer one
       gives -1. */
    size_t n = strnlen(name, CONMON_NAME_SIZE);
    return n <= CONMON_NAME_MAX_LENGTH ? (int)n : -1;
}

/* Clears the message and writes the head with kind 0. */
static void conmon_put_head(uint8_t *msg, size_t length, uint16_t version, uint16_t seqnum, uint16_t opcode)
{
    /* The caller must have checked capacity against length. The length fits its 16-bit word: the
       longest message, a Send Message to a named device with 1448 body bytes, has 1524. */
    memset(msg, 0, length);
    conmon_wire_put_le16(msg + 0, version);
    conmon_wire_put_le16(msg + 2, (uint16_t)length);
    conmon_wire_put_le16(msg + 4, seqnum);
    conmon_wire_put_le16(msg + 6, opcode);
    conmon_wire_put_le16(msg + 8, CONMON_CONTROL_REQUEST);
}

aud_error conmon_control_init_head(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                   uint16_t opcode)
{
    if (!msg || capacity < CONMON_CONTROL_HEAD_SIZE)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_put_head(msg, CONMON_CONTROL_HEAD_SIZE, version, seqnum, opcode);
    return AUD_SUCCESS;
}

aud_error conmon_control_init_connect(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                      const char *client_name, aud_bool auto_connect)
{
    int name_length = conmon_name_length(client_name);
    if (!msg || !client_name || name_length < 0)
        return AUD_ERR_INVALIDPARAMETER;
    /* The newer form has a fixed size whatever the name; the older one ends with the name and its
       NUL, so a 3-character name adds 4 bytes to CM_CONNECT_NAME. */
    size_t length = version >= CONMON_CONTROL_VERSION_1400 ? CM_CONNECT_SIZE
                                                            : CM_CONNECT_NAME + (size_t)name_length + 1;
    if (capacity < length)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_put_head(msg, length, version, seqnum, CONMON_OPCODE_CONNECT);
    memcpy(msg + CM_CONNECT_NAME, client_name, (size_t)name_length);
    if (version >= CONMON_CONTROL_VERSION_1400)
        conmon_wire_put_le16(msg + CM_CONNECT_AUTO, auto_connect ? CM_CONNECT_AUTO_ON : 0);
    return AUD_SUCCESS;
}

aud_error conmon_control_init_register(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                       aud_bool registering, conmon_channel_type channel_type,
                                       uint16_t handler_index, uint16_t metering_port)
{
    aud_bool current = version >= CONMON_CONTROL_VERSION_1100;
    size_t length = current ? CM_REGISTER_SIZE : CM_REGISTER_OLD_SIZE;
    /* Channel type 0 is accepted here, unlike in subscription requests. */
    if (!msg || capacity < length || channel_type >= CONMON_NUM_CHANNEL_TYPES || handler_index > 1)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_put_head(msg, length, version, seqnum, registering ? CONMON_OPCODE_REGISTER : CONMON_OPCODE_DEREGISTER);
    conmon_wire_put_le16(msg + CM_REGISTER_TYPE, channel_type);
    conmon_wire_put_le16(msg + CM_REGISTER_INDEX, handler_index);
    /* The older message has no port word, so writing one would go past the length that was
       checked. */
    if (current)
        conmon_wire_put_le16(msg + CM_REGISTER_PORT, metering_port);
    return AUD_SUCCESS;
}

static aud_error conmon_init_subscription_request(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                                  uint16_t opcode, conmon_channel_type channel_type,
                                                  uint16_t metering_port, const char *device_name)
{
    aud_bool current = version >= CONMON_CONTROL_VERSION_1100;
    /* The name's offset depends on the version, because the newer body has an extra word; the
       length below must start from the same offset. */
    size_t name_at = current ? CM_SUBSCRIBE_NAME : CM_SUBSCRIBE_OLD_NAME;
    int name_length = conmon_name_length(device_name);
    if (!msg || name_length < 0 || channel_type == 0 || channel_type >= CONMON_NUM_CHANNEL_TYPES)
        return AUD_ERR_INVALIDPARAMETER;
    size_t length = name_at + (size_t)name_length + 1;
    if (capacity < length)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_put_head(msg, length, version, seqnum, opcode);
    conmon_wire_put_le16(msg + CM_SUBSCRIBE_TYPE, channel_type);
    if (current)
        conmon_wire_put_le16(msg + CM_SUBSCRIBE_PORT, metering_port);
    /* device_name may be NULL here, which memcpy must not receive even for zero bytes; the cleared
       byte then stands as the empty name. */
    if (name_length)
        memcpy(msg + name_at, device_name, (size_t)name_length);
    return AUD_SUCCESS;
}

aud_error conmon_control_init_subscribe(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                        conmon_channel_type channel_type, uint16_t metering_port,
                                        const char *device_name)
{
    return conmon_init_subscription_request(msg, capacity, version, seqnum, CONMON_OPCODE_SUBSCRIBE, channel_type,
                                            metering_port, device_name);
}

aud_error conmon_control_init_unsubscribe(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                          conmon_channel_type channel_type, uint16_t metering_port,
                                          const char *device_name)
{
    return conmon_init_subscription_request(msg, capacity, version, seqnum, CONMON_OPCODE_UNSUBSCRIBE,
                                            channel_type, metering_port, device_name);
}

aud_error conmon_control_init_send_message(uint8_t *msg, size_t capacity, uint16_t version, uint16_t seqnum,
                                           conmon_channel_type channel_type, const uint8_t *device_id,
                                           const char *device_name, uint16_t first_word, const char *vendor_id,
                                           const void *body, size_t body_size)
{
    aud_bool named = channel_type == CONMON_CHANNEL_TYPE_CONTROL;
    size_t at = named ? CM_SEND_NAMED_MESSAGE : CM_SEND_CHANNEL_MESSAGE;
    int name_length = conmon_name_length(device_name);
    /* A NULL body is allowed only with size 0. The name is checked for every channel type, though
       only the control layout carries it. */
    if (!msg || name_length < 0 || channel_type >= CONMON_NUM_CHANNEL_TYPES || body_size > CONMON_MESSAGE_MAX_BODY
        || (body_size && !body))
        return AUD_ERR_INVALIDPARAMETER;
    /* A 100-byte body gives 176 bytes in the control layout and 136 in the other. */
    size_t length = at + CONMON_MESSAGE_HEAD_SIZE + body_size;
    if (capacity < length)
        return AUD_ERR_INVALIDPARAMETER;
    conmon_put_head(msg, length, version, seqnum, CONMON_OPCODE_SEND_MESSAGE);
    conmon_wire_put_le16(msg + CM_SEND_TYPE, channel_type);
    if (named) {
        if (device_id)
            memcpy(msg + CM_SEND_DEVICE_ID, device_id, CONMON_DEVICE_ID_SIZE);
        if (name_length)
            memcpy(msg + CM_SEND_NAME, device_name, (size_t)name_length);
    }
    /* The inner message gets only the room left after its offset. Its result is the final one, so
       on failure the head is already written and msg must not be sent. */
    return conmon_message_init(msg + at, capacity - at, first_word, vendor_id, body, body_size);
}
