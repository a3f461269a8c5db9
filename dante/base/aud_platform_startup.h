#ifndef AUD_PLATFORM_STARTUP_H
#define AUD_PLATFORM_STARTUP_H

/* The platform start-up and shutdown the environment runs with its first
 * reference and its last release. Internal to the library. */

#include "aud_error.h"

AUD_BEGIN_DECLS

/* Marks the socket layer started and seeds the C random generator. */
aud_error aud_platform_startup(void);

/* Marks the socket layer stopped; stopping when not started is success. */
aud_error aud_platform_shutdown(void);

/* Whether the socket layer is started: sockets open only then. */
aud_bool aud_platform_is_started(void);

AUD_END_DECLS

#endif
