/*
 * Reads and patches the head of a control message in place, as little-endian 16-bit words at byte
 * offsets 0 to 8, and translates status codes and channel types for callers. The accessors check
 * no bounds, so at least 10 bytes must be present at msg; conmon_control_validate tests the size
 * before it uses them.
 */
#include "conmon_control.h"

#include "conmon_wire.h"

uint16_t conmon_control_get_version(const uint8_t *msg)
{
    return conmon_wire_le16(msg + 0);
}

uint16_t conmon_control_get_length(const uint8_t *msg)
{
    return conmon_wire_le16(msg + 2);
}

uint16_t conmon_control_get_seqnum(const uint8_t *msg)
{
    return conmon_wire_le16(msg + 4);
}

uint16_t conmon_control_get_opcode(const uint8_t *msg)
{
    return conmon_wire_le16(msg + 6);
}

uint16_t conmon_control_get_status(const uint8_t *msg)
{
    /* The mask drops the bits that are not part of the status, so callers can compare the result
       directly with the status codes. */
    return (uint16_t)(conmon_wire_le16(msg + 8) & CONMON_CONTROL_STATUS_MASK);
}

void conmon_control_set_seqnum(uint8_t *msg, uint16_t seqnum)
{
    conmon_wire_put_le16(msg + 4, seqnum);
}

void conmon_control_set_no_response(uint8_t *msg)
{
    /* ORing into the current word keeps the status bits already stored there. */
    conmon_wire_put_le16(msg + 8, (uint16_t)(conmon_wire_le16(msg + 8) | CONMON_CONTROL_NO_RESPONSE));
}

const char *conmon_control_status_name(uint16_t status)
{
    /* The position is the status code, so the order must not change. The bound follows the array:
       13 gives "Not Found", 14 gives NULL. */
    static const char *const names[] = {
        "Request",       "Response",       "Event",          "Invalid version", "Invalid size",
        "Invalid opcode", "Invalid status", "Invalid data",  "Internal error",  "Not Supported",
        "Timeout",       "Invalid State",  "No Buffers",     "Not Found",
    };
    return status < sizeof names / sizeof names[0] ? names[status] : NULL;
}

const char *conmon_channel_type_name(conmon_channel_type type)
{
    static const char *const names[CONMON_NUM_CHANNEL_TYPES] = {
        "control", "metering", "status", "broadcast", "local", "serial", "keepalive", "vendor_broadcast", "monitoring",
    };
    return type < CONMON_NUM_CHANNEL_TYPES ? names[type] : NULL;
}

aud_error conmon_control_status_to_error(uint16_t status)
{
    /* The three ordinary message kinds count as success, and the four kinds of malformed message
       share one error. A code without a case becomes AUD_ERR_SYSTEM. */
    switch (status) {
    case CONMON_CONTROL_REQUEST:
    case CONMON_CONTROL_RESPONSE:
    case CONMON_CONTROL_EVENT:
        return AUD_SUCCESS;
    case CONMON_CONTROL_INVALID_VERSION:
        return AUD_ERR_VERSION;
    case CONMON_CONTROL_INVALID_SIZE:
    case CONMON_CONTROL_INVALID_OPCODE:
    case CONMON_CONTROL_INVALID_STATUS:
    case CONMON_CONTROL_INVALID_DATA:
        return AUD_ERR_INVALIDDATA;
    case CONMON_CONTROL_NOT_SUPPORTED:
        return AUD_ERR_NOTSUPPORTED;
    case CONMON_CONTROL_TIMEOUT:
        return AUD_ERR_TIMEDOUT;
    case CONMON_CONTROL_INVALID_STATE:
        return AUD_ERR_INVALIDSTATE;
    case CONMON_CONTROL_NO_BUFFERS:
        return AUD_ERR_NOBUFS;
    case CONMON_CONTROL_NOT_FOUND:
        return AUD_ERR_NOTFOUND;
    default:
        return AUD_ERR_SYSTEM;
    }
}
