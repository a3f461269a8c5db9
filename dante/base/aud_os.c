/*
 * Reads the kernel's version numbers and frees blocks the library has handed out.
 */
#include "aud_os.h"

#include <stdlib.h>

#include "KernelRelease.h"

aud_error aud_get_os_version(uint32_t *major, uint32_t *minor)
{
    if (!major || !minor)
        return AUD_ERR_INVALIDPARAMETER;
    /* Locals take the numbers, so a failure leaves the caller's values unchanged. */
    unsigned maj = 0, min = 0;
    const int err = tess_kernel_release(&maj, &min);
    if (err != 0)
        return aud_error_from_errno(err);
    *major = maj;
    *minor = min;
    return AUD_SUCCESS;
}

/* Passes straight to free, so NULL is allowed. */
void aud_free(void *block)
{
    free(block);
}
