#ifndef AUD_OS_H
#define AUD_OS_H

/* The operating system's version and the library's allocations. */

#include "aud_error.h"

AUD_BEGIN_DECLS

/* The kernel's major and minor release numbers (6 and 1 for "6.1.0-18").
 * 3 for NULL arguments, a mapped system error when the release is
 * unreadable. */
aud_error aud_get_os_version(uint32_t *major, uint32_t *minor);

/* Frees a block the library allocated for its caller (configurations,
 * interface-list copies). NULL is ignored. */
void aud_free(void *block);

AUD_END_DECLS

#endif
