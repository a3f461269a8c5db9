/*
 * Turns routing error codes into text and classifies the 16-bit result field of a response. The
 * predicates look only at the low 12 bits, so 0x8001 counts as success just like 0x0001.
 */
#include "dr_error.h"

const char *dr_error_message(aud_error code)
{
    switch (code)
    {
    case DR_ERR_INVALID_HANDLE: return "invalid handle";
    case DR_ERR_NO_MORE_HANDLES: return "no more handles";
    case DR_ERR_CAPABILITIES_CHANGED: return "capabilities changed";
    case DR_ERR_LABEL_CANONICAL_THIS: return "label error: the name is the canonical name of this channel";
    case DR_ERR_LABEL_CANONICAL_OTHER: return "label error: the name is the canonical name of another channel";
    case DR_ERR_LABEL_EXISTS: return "label error: the label exists on another channel";
    case DR_ERR_LABEL_MISSING: return "label error: the label doesn't exist";
    default: break;
    }
    const char *text = aud_error_get_message(code);
    return text ? text : "unknown error";
}

aud_bool dr_result_is_more(uint16_t result)
{
    return (result & 0xFFFu) == DR_RESULT_MORE;
}

aud_bool dr_result_is_ok(uint16_t result)
{
    return (result & 0xFFFu) == DR_RESULT_SUCCESS || dr_result_is_more(result);
}

aud_bool dr_result_is_not_supported(uint16_t result)
{
    return (result & 0xFF0u) == 0x030u;
}

/* Test dr_result_is_ok first: more-follows, 0x0112, masks to 0x0110 and would come out of here as
   AUD_ERR_MSGSIZE. 0x0601 masks to 0x0600 and ends as AUD_ERR_FAULT. */
aud_error dr_result_to_error(uint16_t result)
{
    switch (result & 0x7FF0u)
    {
    case 0x0000: return AUD_SUCCESS;
    case 0x0010: return AUD_ERR_VERSION;
    case 0x0020:
    case 0x0110: return AUD_ERR_MSGSIZE;
    case 0x0030: return AUD_ERR_NOTSUPPORTED;
    case 0x00F0: return AUD_ERR_INVALIDSTATE;
    case 0x0100: return AUD_ERR_INVALIDDATA;
    default: return AUD_ERR_FAULT;
    }
}
