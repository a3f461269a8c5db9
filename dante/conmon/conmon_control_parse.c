/*
 * Turns received control messages into structs and strings. Each parser empties its output, then
 * passes the message through conmon_parsable, and only then reads fields, with the layout chosen
 * by version where it differs. The reads have no bounds checks of their own: they rely on what
 * conmon_control_validate has proved, so a layout change has to be made there too. Results are
 * copies, except for the embedded message of a channel event, which stays in the caller's buffer.
 */
#include "conmon_control.h"

#include <string.h>

#include "conmon_control_layout.h"
#include "conmon_message.h"
#include "conmon_wire.h"

/* A message the parsers may read: it validates, carries the opcode and is
 * of the given kind. */
static aud_bool conmon_parsable(const uint8_t *msg, size_t size, uint16_t opcode, uint16_t kind)
{
    /* The order matters: opcode and status may be read only once validation has shown that the
       head is present. Validation also returns 0 for statuses above Event without looking at the
       body, so the comparison with kind is what keeps those messages away from the parsers. */
    return msg && conmon_control_validate(msg, size) == 0 && conmon_control_get_opcode(msg) == opcode
           && conmon_control_get_status(msg) == kind;
}

aud_bool conmon_networks_equal(const conmon_networks *a, const conmon_networks *b)
{
    if (a->count != b->count)
        return 0;
    /* Entries are compared by position, so the same networks in another order count as different.
       The second bound keeps the loop inside the array whatever count says. */
    for (uint16_t i = 0; i < a->count && i < CONMON_MAX_NETWORKS; i++) {
        const conmon_network *x = &a->networks[i];
        const conmon_network *y = &b->networks[i];
        if (x->interface_index != y->interface_index || x->word != y->word || x->half_word != y->half_word
            || memcmp(x->mac, y->mac, sizeof x->mac) || memcmp(x->address_info, y->address_info, sizeof x->address_info))
            return 0;
    }
    return 1;
}

/* Reads up to two entries of a validated networks block. Entries of the
 * later form smaller than 36 bytes hold no usable network and are skipped. */
static void conmon_read_networks(const uint8_t *msg, uint16_t count, size_t entry_size, size_t offset,
                                 aud_bool legacy, conmon_networks *out)
{
    /* Everything not written below stays 0: the early return leaves a count of 0, and legacy
       entries leave word and the end of address_info clear. */
    memset(out, 0, sizeof *out);
    if (!legacy && entry_size < CM_NET_MIN_SIZE)
        return;
    for (uint16_t i = 0; i < count && out->count < CONMON_MAX_NETWORKS; i++) {
        /* The step is the announced entry size, not the 36 bytes that are read, so longer entries
           work too: with offset 324 and entry size 40, entry 1 starts at 364. */
        const uint8_t *e = msg + offset + i * entry_size;
        conmon_network *net = &out->networks[out->count++];
        if (legacy) {
            net->interface_index = conmon_wire_le32(e + CM_NET_OLD_INDEX);
            net->half_word = conmon_wire_le16(e + CM_NET_OLD_HALF);
            memcpy(net->mac, e + CM_NET_OLD_MAC, sizeof net->mac);
            memcpy(net->address_info, e + CM_NET_OLD_ADDRESS, CM_NET_OLD_ADDRESS_SIZE);
        } else {
            net->interface_index = conmon_wire_le32(e + CM_NET_INDEX);
            net->word = conmon_wire_le32(e + CM_NET_WORD);
            net->half_word = conmon_wire_le16(e + CM_NET_HALF);
            memcpy(net->mac, e + CM_NET_MAC, sizeof net->mac);
            memcpy(net->address_info, e + CM_NET_ADDRESS, CM_NET_ADDRESS_SIZE);
        }
    }
}

aud_error conmon_control_parse_connect_response(const uint8_t *msg, size_t size, conmon_connect_response *out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    /* Cleared before the check, so a rejected message leaves zeros and no stale data. */
    memset(out, 0, sizeof *out);
    if (!conmon_parsable(msg, size, CONMON_OPCODE_CONNECT, CONMON_CONTROL_RESPONSE))
        return AUD_ERR_INVALIDDATA;
    uint16_t version = conmon_control_get_version(msg);
    /* The old layout has no flags, domain or extra words; those members keep their zeros. */
    if (version < CONMON_CONTROL_VERSION_1200) {
        conmon_wire_copy_text(out->dante_device_name, sizeof out->dante_device_name, msg, size,
                              CM_CONNECT_OLD_NAME, CONMON_NAME_SIZE);
        memcpy(out->local_identity.device_id, msg + CM_CONNECT_OLD_IDENTITY, CONMON_DEVICE_ID_SIZE);
        out->local_identity.instance = conmon_wire_le16(msg + CM_CONNECT_OLD_INSTANCE);
        conmon_read_networks(msg, conmon_wire_le16(msg + CM_CONNECT_OLD_COUNT), CM_NET_OLD_SIZE,
                             CM_CONNECT_OLD_ENTRIES, 1, &out->networks);
        return AUD_SUCCESS;
    }
    out->server_flags = conmon_wire_le16(msg + CM_CONNECT_FLAGS);
    conmon_wire_copy_text(out->dante_device_name, sizeof out->dante_device_name, msg, size, CM_CONNECT_DEVICE_NAME,
                          CONMON_NAME_SIZE);
    conmon_wire_copy_text(out->dns_domain_name, sizeof out->dns_domain_name, msg, size, CM_CONNECT_DOMAIN,
                          CONMON_DOMAIN_SIZE);
    memcpy(out->local_identity.device_id, msg + CM_CONNECT_IDENTITY, CONMON_DEVICE_ID_SIZE);
    out->local_identity.instance = conmon_wire_le16(msg + CM_CONNECT_INSTANCE);
    /* The validator demands 324 bytes from version 0x1200 on, so the words lie inside the message,
       but they are taken only from 0x1400 on. */
    if (version >= CONMON_CONTROL_VERSION_1400) {
        out->words[0] = conmon_wire_le32(msg + CM_CONNECT_WORD0);
        out->words[1] = conmon_wire_le32(msg + CM_CONNECT_WORD1);
    }
    /* Count, entry size and offset come from the sender. They can be used as they are because
       validation required offset + count * entry size to equal the message size. */
    conmon_read_networks(msg, conmon_wire_le16(msg + CM_CONNECT_COUNT), conmon_wire_le16(msg + CM_CONNECT_ENTRY_SIZE),
                         conmon_wire_le16(msg + CM_CONNECT_ENTRY_OFFSET), 0, &out->networks);
    return AUD_SUCCESS;
}

aud_error conmon_control_parse_networks(const uint8_t *msg, size_t size, conmon_networks *out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    memset(out, 0, sizeof *out);
    if (!conmon_parsable(msg, size, CONMON_OPCODE_NETWORKS_CHANGED, CONMON_CONTROL_EVENT))
        return AUD_ERR_INVALIDDATA;
    uint16_t count = conmon_wire_le16(msg + CM_NETCHG_COUNT);
    if (conmon_control_get_version(msg) < CONMON_CONTROL_VERSION_1200)
        conmon_read_networks(msg, count, CM_NET_OLD_SIZE, CM_NETCHG_OLD_ENTRIES, 1, out);
    else
        conmon_read_networks(msg, count, conmon_wire_le16(msg + CM_NETCHG_ENTRY_SIZE),
                             conmon_wire_le16(msg + CM_NETCHG_ENTRY_OFFSET), 0, out);
    return AUD_SUCCESS;
}

aud_error conmon_control_parse_device_name(const uint8_t *msg, size_t size, char *name_out)
{
    if (!name_out)
        return AUD_ERR_INVALIDPARAMETER;
    /* name_out must have room for CONMON_NAME_SIZE bytes; it holds an empty string when the
       message is refused. */
    name_out[0] = '\0';
    /* The event and the response to a rename keep the name at the same offset, so one copy serves
       both. */
    if (!conmon_parsable(msg, size, CONMON_OPCODE_DANTE_DEVICE_NAME_CHANGED, CONMON_CONTROL_EVENT)
        && !conmon_parsable(msg, size, CONMON_OPCODE_SET_DANTE_DEVICE_NAME, CONMON_CONTROL_RESPONSE))
        return AUD_ERR_INVALIDDATA;
    conmon_wire_copy_text(name_out, CONMON_NAME_SIZE, msg, size, CM_NAME_EVENT_NAME, CONMON_NAME_SIZE);
    return AUD_SUCCESS;
}

aud_error conmon_control_parse_dns_domain_name(const uint8_t *msg, size_t size, char *domain_out)
{
    if (!domain_out)
        return AUD_ERR_INVALIDPARAMETER;
    /* domain_out must have room for CONMON_DOMAIN_SIZE bytes, far more than a device name needs. */
    domain_out[0] = '\0';
    if (!conmon_parsable(msg, size, CONMON_OPCODE_DNS_DOMAIN_NAME_CHANGED, CONMON_CONTROL_EVENT))
        return AUD_ERR_INVALIDDATA;
    conmon_wire_copy_text(domain_out, CONMON_DOMAIN_SIZE, msg, size, CM_DOMAIN_EVENT_NAME, CONMON_DOMAIN_SIZE);
    return AUD_SUCCESS;
}

aud_error conmon_control_parse_channel_message(const uint8_t *msg, size_t size, conmon_channel_event *out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    memset(out, 0, sizeof *out);
    aud_bool named = conmon_parsable(msg, size, CONMON_OPCODE_NAMED_CHANNEL_MESSAGE, CONMON_CONTROL_EVENT);
    if (!named && !conmon_parsable(msg, size, CONMON_OPCODE_CHANNEL_MESSAGE, CONMON_CONTROL_EVENT))
        return AUD_ERR_INVALIDDATA;
    /* The named form has a 32-byte sender name at 16, which moves the embedded message from 16 to
       48. In the plain form sender_name stays empty. */
    size_t at = named ? CM_NAMED_CHANNEL_MESSAGE : CM_CHANNEL_MESSAGE;
    out->channel_type = conmon_wire_le16(msg + CM_CHANNEL_TYPE);
    out->handler_index = conmon_wire_le16(msg + CM_CHANNEL_INDEX);
    if (named)
        conmon_wire_copy_text(out->sender_name, sizeof out->sender_name, msg, size, CM_NAMED_CHANNEL_NAME,
                              CONMON_NAME_SIZE);
    /* This points into msg, so the result is usable only as long as the caller keeps that buffer
       unchanged. */
    out->message = msg + at;
    /* The size is the embedded message's own length word, which validation limited to 24 to 1472
       and to the datagram; bytes after it are not counted. */
    out->message_size = conmon_message_get_length(msg + at);
    return AUD_SUCCESS;
}
