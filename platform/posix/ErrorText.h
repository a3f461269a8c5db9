#pragma once

/* The system's text of an errno value. */

#include <stddef.h>

#include "PosixDecls.h"

TESS_POSIX_BEGIN_DECLS

/* Writes the text into buf (NUL-terminated within size) and returns buf. */
const char *tess_error_text(int number, char *buf, size_t size);

TESS_POSIX_END_DECLS
