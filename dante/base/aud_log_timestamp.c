/*
 * Cuts the loggers' short timestamp out of the library's full time text.
 */
#include "aud_log_timestamp.h"

#include <stdio.h>

#include "aud_time.h"

char *aud_log_timestamp(char buf[AUD_LOG_TIMESTAMP_SIZE])
{
    char text[AUD_TIME_STRING_SIZE];
    aud_time_to_string(NULL, text);
    /* Skips the first four characters and takes exactly 15, which with the NUL fill the buffer. */
    snprintf(buf, AUD_LOG_TIMESTAMP_SIZE, "%15.15s", text + 4);
    return buf;
}
