/*
 * Runs the exchange that takes a resolved device to ACTIVE: capabilities first, then property
 * availability, then names. One request is reused for all three messages; each step handles its
 * response and run_followups sends the next query or completes the request, with device->followups
 * holding what is left to ask. While the device is QUERYING the answers are stored and its tables
 * are created. Once it is ACTIVE the same exchange acts as a check, and changed capabilities or
 * property bits fail the device, while changed names are simply taken over.
 */
#include "dr_device_steps.h"

#include "aud_log.h"
#include "aud_string.h"

#include <string.h>

static const char kQueryingCapabilities[] = "Querying capabilities";

/* Starts the exchange; success means only that the first message was sent. A device that is in
   error or still resolving is refused. *request is cleared before the later checks, so the caller
   holds no stale pointer after a failure, and a request that could not be sent is cancelled here. */
aud_error dr_device_query_capabilities(dr_device *device, dr_request_callback callback, dr_request **request)
{
    if (!device)
        return AUD_ERR_INVALIDPARAMETER;
    if (request)
        *request = NULL;
    if (device->state == DR_DEVICE_STATE_ERROR || device->state == DR_DEVICE_STATE_RESOLVING)
        return AUD_ERR_INVALIDSTATE;
    dr_request *r = NULL;
    aud_error result = dr_request_table_alloc(&device->engine->requests, device, callback, &r);
    if (result != AUD_SUCCESS)
        return result;
    result = dr_device_send_plain(device, r, DR_OP_CAPABILITIES);
    if (result != AUD_SUCCESS)
    {
        dr_devices_cancel_request(device->engine, r);
        return result;
    }
    /* Both bits are set on each call, so a refresh of an ACTIVE device asks for properties and
       names again. Such a device keeps its state, as only RESOLVED moves to QUERYING. */
    device->followups = DR_FOLLOWUP_PROP_AVAIL | DR_FOLLOWUP_NAMES;
    if (device->state == DR_DEVICE_STATE_RESOLVED)
        dr_device_set_state(device, DR_DEVICE_STATE_QUERYING, AUD_SUCCESS, NULL);
    if (request)
        *request = r;
    return AUD_SUCCESS;
}

/* Property availability bits, by property id. */
static const uint16_t kAvailIds[16] = {0x8204, 0x8205, 0x0210, 0x0211, 0x8301, 0x8302, 0x8306, 0x8304,
                                       0x0310, 0x0311, 0x0303, 0x8021, 0x00F0, 0x0022, 0x0201, 0x8060};

/* The position in kAvailIds is the bit number in prop_avail and prop_avail2, so reordering the
   table changes what the stored bits mean. For example 0x8205 is at index 1 and has the mask
   0x0002. Ids outside the table give -1. */
static int avail_bit(uint16_t id)
{
    for (int i = 0; i < 16; i++)
        if (kAvailIds[i] == id)
            return i;
    return -1;
}

/* Property availability, then names, then ACTIVE: one request carries the
 * whole exchange. */
static void run_followups(dr_device *device, dr_request *request)
{
    if (device->followups & DR_FOLLOWUP_PROP_AVAIL)
    {
        /* Cleared before sending, so that the call made after the response moves on to the names
           instead of repeating this query. */
        device->followups &= ~DR_FOLLOWUP_PROP_AVAIL;
        request->code = 0;
        const aud_error result = dr_device_send_plain(device, request, DR_OP_PROPERTY_AVAIL);
        if (result != AUD_SUCCESS)
            dr_device_fail(device, request, result, "QueryCapabilities: Error sending PROP_AVAIL query");
        return;
    }
    if (device->followups & DR_FOLLOWUP_NAMES)
    {
        device->followups &= ~DR_FOLLOWUP_NAMES;
        /* Code 0 marks the request as part of this exchange; dr_device_names_step reads it to
           decide whether to come back here. */
        request->code = 0;
        const uint16_t op = (device->caps.flags & 0x100u) ? DR_OP_NAMES2 : DR_OP_NAMES;
        const aud_error result = dr_device_send_plain(device, request, op);
        if (result != AUD_SUCCESS)
            dr_device_fail(device, request, result, "QueryCapabilities: Error sending NAMES query");
        return;
    }
    /* The state changes before the request completes, so the device is already ACTIVE at
       completion. */
    if (device->state == DR_DEVICE_STATE_QUERYING)
        dr_device_set_state(device, DR_DEVICE_STATE_ACTIVE, AUD_SUCCESS, NULL);
    dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
}

/* Compares member by member, as memcmp would also look at padding. A member added to the body has
   to be added here too, or a change in it goes unnoticed. */
static aud_bool same_capabilities(const dr_capabilities_body *a, const dr_capabilities_body *b)
{
    return a->flags == b->flags && a->limits.num_txchannels == b->limits.num_txchannels &&
           a->limits.num_rxchannels == b->limits.num_rxchannels &&
           a->limits.max_txflow_slots == b->limits.max_txflow_slots &&
           a->limits.max_rxflow_slots == b->limits.max_rxflow_slots &&
           a->limits.max_txflows == b->limits.max_txflows && a->limits.max_rxflows == b->limits.max_rxflows &&
           a->limits.num_txlabels == b->limits.num_txlabels &&
           a->limits.num_interfaces == b->limits.num_interfaces && a->features == b->features &&
           a->num_rxflow_status == b->num_rxflow_status && a->rxflow_array_mask == b->rxflow_array_mask;
}

/* Builds a new capability word from the response and then acts on the device's state: QUERYING
   stores it and creates the tables, ACTIVE compares it with what is stored, and other states fail
   the request. */
void dr_device_capabilities_step(dr_device *device, dr_request *request, const dr_message *msg,
                                 const dr_header *header, aud_bool no_capabilities)
{
    dr_capabilities_body caps;
    memset(&caps, 0, sizeof caps);
    uint32_t word = 0;
    if (no_capabilities)
    {
        word |= DR_DEVICE_CAP_NO_ROUTING;
        /* With nothing left to ask, run_followups goes straight to ACTIVE and completion. caps
           stays all zero in this case. */
        device->followups = 0;
    }
    else
    {
        const aud_error decoded = dr_capabilities_body_decode(msg, header->version, &caps);
        if (decoded != AUD_SUCCESS)
        {
            dr_device_fail(device, request, decoded, kQueryingCapabilities);
            return;
        }
        /* 0x2703 is 2.7.3 in the packing of dr_arcp_version_from_txt. Below it the channel counts
           decide: no transmit and no receive channels means no routing. From it on the feature
           bits decide. */
        if (header->version < 0x2703)
        {
            if (!caps.limits.num_txchannels && !caps.limits.num_rxchannels)
                word |= DR_DEVICE_CAP_NO_ROUTING;
        }
        else
        {
            if (caps.features & 0x10000u)
                word |= DR_DEVICE_CAP_NO_ROUTING;
            if (caps.features & 0x20000u)
                word |= DR_DEVICE_CAP_FRIENDLY_NAME;
            if (caps.features & 0x2u)
                word |= DR_DEVICE_CAP_BIT2;
            if (!(caps.features & 0x20000u))
                aud_strlcpy(device->default_name, device->friendly_name, sizeof device->default_name);
        }
    }

    if (device->state == DR_DEVICE_STATE_QUERYING)
    {
        if (device->capabilities != word)
            dr_device_report(device, DR_DEVICE_CHANGE_CAPABILITIES);
        /* dr_device_tables_create is given only the device, so the new capabilities have to be in
           place before it is called. */
        device->caps = caps;
        device->have_capabilities = true;
        device->capabilities = word;
        const char *message = NULL;
        const aud_error made = dr_device_tables_create(device, &message);
        if (made != AUD_SUCCESS)
        {
            /* Creation may have stopped halfway, so whatever was built is freed before the device
               fails. */
            dr_device_tables_free(device);
            dr_device_fail(device, request, made, message);
            return;
        }
        dr_device_mark_all_stale(device, false);
        run_followups(device, request);
        return;
    }
    if (device->state == DR_DEVICE_STATE_ACTIVE)
    {
        /* The existing tables were created under the stored capabilities, so a difference fails
           the device instead of being merged in. */
        if (!same_capabilities(&caps, &device->caps))
        {
            dr_device_fail(device, request, DR_ERR_CAPABILITIES_CHANGED, kQueryingCapabilities);
            return;
        }
        /* The names step, which follows, decides the friendly-name bit. */
        word |= device->capabilities & DR_DEVICE_CAP_FRIENDLY_NAME;
        dr_device_mark_all_stale(device, false);
        /* Because the friendly-name bit was carried over above, a refresh with the same answer
           compares equal and reports nothing. */
        if (device->capabilities != word)
        {
            device->capabilities = word;
            dr_device_report(device, DR_DEVICE_CHANGE_CAPABILITIES);
        }
        run_followups(device, request);
        return;
    }
    dr_device_fail(device, request, AUD_ERR_INVALIDSTATE, kQueryingCapabilities);
}

void dr_device_prop_avail_step(dr_device *device, dr_request *request, const dr_message *msg,
                               const dr_header *header)
{
    static const char kHandling[] = "QueryCapabilities: Error handling PROP_AVAIL";
    /* Only the low 12 bits decide success; the whole value is passed on for the translation into
       an error. */
    if ((header->result & 0xFFFu) != DR_RESULT_SUCCESS)
    {
        dr_device_fail(device, request, dr_result_to_error(header->result), kHandling);
        return;
    }
    uint16_t count = 0;
    /* Each item has four bytes: a 16-bit property id followed by 16 bits of flags. */
    if (dr_message_items(msg, 4, &count, NULL) != AUD_SUCCESS)
    {
        dr_device_fail(device, request, AUD_ERR_INVALIDDATA, kHandling);
        return;
    }
    /* Changes are made on copies, so a failed check below leaves the device as it was. Properties
       that the response does not list keep their present bits. */
    uint16_t avail = device->prop_avail, avail2 = device->prop_avail2;
    for (uint16_t i = 0; i < count; i++)
    {
        const uint8_t *item = dr_message_item(msg, 4, i);
        const int bit = avail_bit(dr_get_u16(item));
        /* Ids without a bit in the table are skipped, so a device may list more properties than
           are tracked here. */
        if (bit < 0)
            continue;
        const uint16_t mask = (uint16_t)(1u << bit);
        const uint16_t flags = dr_get_u16(item + 2);
        /* Flag bit 0 goes to avail and bit 1 to avail2. For id 0x0210 the bit is 2 and the mask 4,
           so flags of 1 set 4 in avail and clear it in avail2. */
        avail = (flags & 1u) ? (avail | mask) : (avail & ~mask);
        avail2 = (flags & 2u) ? (avail2 | mask) : (avail2 & ~mask);
    }
    /* During QUERYING the values are being learnt and may be anything; afterwards they must match
       what is stored. */
    if (device->state != DR_DEVICE_STATE_QUERYING && (avail != device->prop_avail || avail2 != device->prop_avail2))
    {
        dr_device_fail(device, request, DR_ERR_CAPABILITIES_CHANGED, "QueryCapabilities: Error updating PROP_AVAIL");
        return;
    }
    device->prop_avail = avail;
    device->prop_avail2 = avail2;
    run_followups(device, request);
}

/* A name from a response: refused (empty) unless 1 to 31 characters
 * without ".", "=" or "@". */
static void take_name(const char *text, char out[DR_NAME_SIZE])
{
    if (!dr_name_copy(text, out))
        out[0] = 0;
}

/* Returns true only when the text differs from what was stored, which lets callers report real
   changes only. The comparison is case-sensitive, so a change of case counts. */
static aud_bool store_name(char field[DR_NAME_SIZE], const char *value)
{
    if (strcmp(field, value) == 0)
        return false;
    aud_strlcpy(field, value, DR_NAME_SIZE);
    return true;
}

/* Reports only when the bit flips, so repeating the same answer stays silent. */
static void set_friendly_bit(dr_device *device, aud_bool on)
{
    const uint32_t before = device->capabilities;
    device->capabilities = on ? (before | DR_DEVICE_CAP_FRIENDLY_NAME) : (before & ~DR_DEVICE_CAP_FRIENDLY_NAME);
    if (device->capabilities != before)
        dr_device_report(device, DR_DEVICE_CHANGE_CAPABILITIES);
}

/* The text written at a fixed offset of the message (not an offset to it). */
static const char *text_at(const dr_message *msg, size_t offset)
{
    /* The length test comes first, as the subtraction would otherwise wrap. Requiring a zero byte
       within the message lets callers treat the result as an ordinary string. */
    if (msg->length <= offset || !memchr(msg->data + offset, 0, msg->length - offset))
        return NULL;
    return (const char *)msg->data + offset;
}

/* Here a single name directly follows the header. An unchanged name returns early and leaves the
   friendly-name bit alone. */
static void names_1002(dr_device *device, const dr_message *msg)
{
    char name[DR_NAME_SIZE];
    take_name(text_at(msg, DR_HEADER_SIZE), name);
    if (!store_name(device->default_name, name))
        return;
    dr_device_report(device, DR_DEVICE_CHANGE_NAMES);
    set_friendly_bit(device, !aud_strcaseequal(device->friendly_name, device->default_name));
}

static void names_1003(dr_device *device, const dr_message *msg)
{
    /* Records and texts lie after the two offsets at 12 and 14. */
    const uint16_t lower = 16;
    /* The first record has 10 bytes and holds the offsets of three texts at its bytes 2, 4 and 6.
       If it cannot be resolved, the three texts stay NULL. */
    const uint8_t *rec =
        dgcp_offset_resolve_sized(msg, dr_message_u16_at(msg, 12, 0), lower, 0, 1, 10, NULL);
    const char *texts[3] = {NULL, NULL, NULL};
    for (int i = 0; rec && i < 3; i++)
        texts[i] = dr_message_string(msg, dr_get_u16(rec + 2 + 2 * i), lower);
    /* The second record has 12 bytes, with the router version in bytes 4 to 6 and the arcp version
       at byte 8. Without it the device keeps the versions it already has. */
    const uint8_t *vers = dgcp_offset_resolve_sized(msg, dr_message_u16_at(msg, 14, 0), lower, 0, 1, 12, NULL);
    if (vers)
    {
        memcpy(device->router_vers, vers + 4, 3);
        device->arcp_version = dr_get_u16(vers + 8);
    }
    char first[DR_NAME_SIZE], second[DR_NAME_SIZE], friendly[DR_NAME_SIZE];
    take_name(texts[0], first);
    /* A missing second or third text falls back to the first. */
    take_name(texts[1] ? texts[1] : texts[0], second);
    take_name(texts[2] ? texts[2] : texts[0], friendly);
    aud_bool changed = store_name(device->default_name, first);
    /* Joined with |= because || would skip the remaining stores after the first change. */
    changed |= store_name(device->second_name, second);
    /* A friendly name that only repeats the default one, ignoring case, is stored as empty and
       turns the bit off: "AMP-1" and "amp-1" count as the same name. */
    const aud_bool distinct = !aud_strcaseequal(friendly, device->default_name);
    changed |= store_name(device->friendly_name, distinct ? friendly : "");
    if (changed)
        dr_device_report(device, DR_DEVICE_CHANGE_NAMES);
    set_friendly_bit(device, distinct);
}

/* Handles both forms of the names response, told apart by opcode. A request with code 0 belongs to
   the capabilities exchange and continues in run_followups; with another code it stands alone and
   completes here. */
void dr_device_names_step(dr_device *device, dr_request *request, const dr_message *msg, const dr_header *header)
{
    const uint32_t code = request->code;
    if ((header->result & 0xFFFu) != DR_RESULT_SUCCESS)
    {
        /* Within the exchange, a device that does not support the query is no failure: the name
           held in friendly_name serves as its default name and the exchange goes on. Other errors
           complete the request and leave the device's state alone. */
        if (dr_result_is_not_supported(header->result) && code == 0)
        {
            aud_strlcpy(device->default_name, device->friendly_name, sizeof device->default_name);
            run_followups(device, request);
        }
        else
            dr_devices_complete_request(device->engine, request, dr_result_to_error(header->result));
        return;
    }
    if (header->opcode == DR_OP_NAMES)
        names_1002(device, msg);
    else
        names_1003(device, msg);
    if (code != 0)
        dr_devices_complete_request(device->engine, request, AUD_SUCCESS);
    else
        run_followups(device, request);
}
