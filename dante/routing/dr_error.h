#ifndef DR_ERROR_H
#define DR_ERROR_H
/* Result codes of the routing family beyond aud_error, and the mapping of a
 * device's result field onto aud_error. */

#include "aud_error.h"

AUD_BEGIN_DECLS

enum
{
    DR_ERR_INVALID_HANDLE = 256,
    DR_ERR_NO_MORE_HANDLES = 257,
    DR_ERR_CAPABILITIES_CHANGED = 320,
    DR_ERR_LABEL_CANONICAL_THIS = 336,
    DR_ERR_LABEL_CANONICAL_OTHER = 337,
    DR_ERR_LABEL_EXISTS = 338,
    DR_ERR_LABEL_MISSING = 339
};

/* The text of a routing code, or of an aud_error code; never NULL. */
const char *dr_error_message(aud_error code);

/* Result field of a response: the low 12 bits carry the code, bit 15 says
 * the response carries data in spite of it. */
#define DR_RESULT_SUCCESS 0x0001u
#define DR_RESULT_MORE 0x0112u
#define DR_RESULT_NO_CAPABILITIES 0x000Fu
#define DR_RESULT_NO_CAPABILITIES2 0x0601u
#define DR_RESULT_DATA_FLAG 0x8000u

/* "More items follow": compared on the low 12 bits, so that a device that
 * also sets bit 15 on a paged answer still pages. */
aud_bool dr_result_is_more(uint16_t result);
/* Success or more-follows. */
aud_bool dr_result_is_ok(uint16_t result);
/* "Not supported" (0x030 to 0x03F in the low 12 bits). */
aud_bool dr_result_is_not_supported(uint16_t result);
/* The aud_error of a failure code (top bit and low four bits cleared):
 * 0 success, 0x010 VERSION, 0x020/0x110 MSGSIZE, 0x030 NOTSUPPORTED,
 * 0x0F0 INVALIDSTATE, 0x100 INVALIDDATA, anything else FAULT. */
aud_error dr_result_to_error(uint16_t result);

AUD_END_DECLS

#endif
