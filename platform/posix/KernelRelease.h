#pragma once

/* The running kernel's release. */

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Major and minor numbers of the release ("6.1.0-18-amd64": 6 and 1).
 * Returns 0 or an errno value. */
int tess_kernel_release(unsigned *major, unsigned *minor);

TESS_POSIX_END_DECLS
