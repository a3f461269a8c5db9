/*
 * Process-wide logger driven by a single static settings record. aud_log_process passes its
 * arguments to aud_vlog_process, which filters by level, formats into a heap block of exact size
 * and then offers the text to each enabled sink. The settings are read without a lock, so they
 * must not change while threads are logging. A failed network send is logged through the same
 * path, with a per-thread flag that stops it from being sent again.
 */
#include "aud_log.h"

#include <stdlib.h>
#include <string.h>

#include "aud_log_timestamp.h"
#include "aud_socket.h"

/* min_level is tested before the sink thresholds, so with these values levels 2 and 3 are dropped
   even though the network threshold would admit them. */
static aud_log_process_settings aud_log_process_config = {
    .sinks = AUD_PLOG_SINK_STDERR,
    .min_level = AUD_PLOG_WARNING,
    .console_threshold = AUD_PLOG_WARNING,
    .console_timestamps = true,
    .file = NULL,
    .network_threshold = AUD_PLOG_INFO,
    .network_timestamps = false,
    .network_destination = {0, {0, 0, 0, {0}}},
    .network_socket = AUD_SOCKET_INVALID,
};

/* Per thread: the network sink logs its own failure through this logger. */
static _Thread_local aud_bool aud_log_process_in_network;

static const char *const aud_log_process_level_names[] = {
    "No error", "Debug", "Info", "Notice", "Warning", "Error", "Critical error", "Fatal error", "Undefined error"};

/* Returns the live record, not a copy: a change through the pointer affects all later logging in
   the process. */
aud_log_process_settings *aud_log_process_get_settings(void)
{
    return &aud_log_process_config;
}

const char *aud_log_process_level_name(uint32_t level)
{
    /* Clamping keeps the index inside the nine names: 12 reads entry 8. */
    return aud_log_process_level_names[level > AUD_PLOG_UNDEFINED ? AUD_PLOG_UNDEFINED : level];
}

static void aud_log_process_to_stream(FILE *stream, uint32_t level, const char *message, size_t length)
{
    /* Needs a length of at least 1, which holds because aud_vlog_process drops empty messages. */
    const aud_bool newline = message[length - 1] != '\n';
    if (aud_log_process_config.console_timestamps) {
        char stamp[AUD_LOG_TIMESTAMP_SIZE];
        fprintf(stream, "%s %s: %s%s", aud_log_timestamp(stamp), aud_log_process_level_name(level), message,
                newline ? "\n" : "");
    } else {
        fprintf(stream, "%s: %s%s", aud_log_process_level_name(level), message, newline ? "\n" : "");
    }
    fflush(stream);
}

static void aud_log_process_to_network(uint32_t level, const char *message)
{
    const aud_log_process_settings *s = &aud_log_process_config;
    char text[AUD_PLOG_NETWORK_TEXT_MAX + 1];
    char stamp[AUD_LOG_TIMESTAMP_SIZE];
    int n;
    if (s->network_timestamps)
        n = snprintf(text, sizeof text, "%s %c %s", aud_log_timestamp(stamp), aud_log_process_level_name(level)[0],
                     message);
    else
        n = snprintf(text, sizeof text, "%c %s", aud_log_process_level_name(level)[0], message);
    if (n < 0)
        return;
    /* n is the length before truncation, so it is limited to the 4095 characters that text really
       holds. */
    const size_t length = (size_t)n < sizeof text ? (size_t)n : sizeof text - 1;
    /* A full text of 4095 bytes goes out as 1458, 1458 and 1179. Only the first piece carries the
       level letter. */
    for (size_t offset = 0; offset < length; offset += AUD_LOG_DATAGRAM_SIZE) {
        size_t piece = length - offset;
        if (piece > AUD_LOG_DATAGRAM_SIZE)
            piece = AUD_LOG_DATAGRAM_SIZE;
        const aud_error err = aud_socket_sendto(s->network_socket, text + offset, piece, &s->network_destination);
        if (err != AUD_SUCCESS) {
            const char *errText = aud_error_get_message(err);
            /* This runs with the in-network flag set, so the report can reach only the other
               sinks. Being a notice, it is dropped while min_level is 4. */
            aud_log_process(AUD_PLOG_NOTICE, "%s: network logging failed: %s (%d)", "log_socket",
                            errText ? errText : "unknown error", (int)err);
            /* One failure gives up the remaining pieces, so a message causes at most one report. */
            return;
        }
    }
}

void aud_vlog_process(uint32_t level, const char *format, va_list args)
{
    const aud_log_process_settings *s = &aud_log_process_config;
    if (level > AUD_PLOG_UNDEFINED)
        level = AUD_PLOG_UNDEFINED;
    if (level < s->min_level || !format)
        return;
    /* Each message is formatted into an allocation of its own. */
    va_list measure;
    /* The first vsnprintf only measures, but it uses up its argument list. Measuring with a copy
       leaves args intact for the second pass. */
    va_copy(measure, args);
    const int n = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    /* Covers both a formatting error and an empty result, so the sinks see at least one character. */
    if (n <= 0)
        return;
    char *message = malloc((size_t)n + 1);
    if (!message)
        return;
    vsnprintf(message, (size_t)n + 1, format, args);
    const size_t length = (size_t)n;

    if ((s->sinks & AUD_PLOG_SINK_STDOUT) && level >= s->console_threshold)
        aud_log_process_to_stream(stdout, level, message, length);
    if ((s->sinks & AUD_PLOG_SINK_STDERR) && level >= s->console_threshold)
        aud_log_process_to_stream(stderr, level, message, length);
    if ((s->sinks & AUD_PLOG_SINK_FILE) && s->file && level >= s->console_threshold)
        aud_log_process_to_stream(s->file, level, message, length);
    /* The system-log sink formats and sends nothing further. */
    if ((s->sinks & AUD_PLOG_SINK_NETWORK) && level >= s->network_threshold && !aud_log_process_in_network
        && aud_socket_is_valid(s->network_socket) && aud_socket_address_is_set(&s->network_destination)) {
        aud_log_process_in_network = true;
        aud_log_process_to_network(level, message);
        aud_log_process_in_network = false;
    }
    free(message);
}

void aud_log_process(uint32_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    aud_vlog_process(level, format, args);
    va_end(args);
}
