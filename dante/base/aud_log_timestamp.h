#ifndef AUD_LOG_TIMESTAMP_H
#define AUD_LOG_TIMESTAMP_H

/* The loggers' timestamp: month, day and time of now ("Mar  7 14:05:09").
 * Internal to the library. */

#include "aud_platform.h"

AUD_BEGIN_DECLS

#define AUD_LOG_TIMESTAMP_SIZE 16

char *aud_log_timestamp(char buf[AUD_LOG_TIMESTAMP_SIZE]);

AUD_END_DECLS

#endif
