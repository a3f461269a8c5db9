/*
 * Formats a message once and hands it to each sink whose threshold admits its level. aud_log wraps
 * aud_vlog, which does the filtering and formatting, then serves the streams, the callback and
 * finally the network sinks. A failed send is reported through aud_log again, so a per-thread flag
 * keeps that report off the network. All settings live in the logger record, which the logging
 * calls read without a lock.
 */
#include "aud_log.h"

#include <stdlib.h>
#include <string.h>

#include "aud_log_timestamp.h"
#include "aud_socket.h"

static const char *const aud_log_level_names[] = {"None", "Critical", "Error",  "Warning",
                                                  "Notice", "Info",   "Debug", "Verbose"};

const char *aud_log_level_name(aud_log_level level)
{
    /* The level is unsigned, so one comparison covers each value outside the table: 8 gives
       "Undef". */
    return level < sizeof aud_log_level_names / sizeof aud_log_level_names[0] ? aud_log_level_names[level]
                                                                               : "Undef";
}

aud_log_t *aud_log_new(void)
{
    aud_log_t *log = calloc(1, sizeof *log);
    if (!log)
        return NULL;
    log->timestamp_mask = AUD_LOG_TIMESTAMP_DEFAULT;
    /* The zero fill would leave descriptor 0, which can be a real open file, so the sockets are
       marked closed explicitly. */
    for (unsigned i = 0; i < AUD_LOG_NUM_NETWORK_SINKS; ++i)
        log->network[i].socket = AUD_SOCKET_INVALID;
    return log;
}

void aud_log_delete(aud_log_t *log)
{
    if (!log)
        return;
    /* Only the sockets are closed; log->file stays open. */
    for (unsigned i = 0; i < AUD_LOG_NUM_NETWORK_SINKS; ++i)
        aud_socket_close(&log->network[i].socket);
    free(log);
}

uint32_t aud_log_get_threshold(const aud_log_t *log, unsigned sink)
{
    if (!log || sink >= AUD_LOG_NUM_SINKS)
        return 0;
    return log->thresholds[sink];
}

/* Level 0 never gets this far because aud_vlog drops it, so a threshold of 0 shuts a sink. */
static aud_bool aud_log_passes(const aud_log_t *log, unsigned sink, aud_log_level level)
{
    return level <= log->thresholds[sink];
}

/* One line to a stream, written in one call so that lines of two threads do
 * not interleave. */
static void aud_log_to_stream(FILE *stream, const char *timestamp, aud_log_level level, const char *message,
                              size_t length)
{
    /* The length test keeps an empty message from reading the byte before the buffer. A message
       that already ends in a newline gets no second one. */
    const aud_bool newline = length == 0 || message[length - 1] != '\n';
    if (timestamp)
        fprintf(stream, "%s %s %s%s", timestamp, aud_log_level_name(level), message, newline ? "\n" : "");
    else
        fprintf(stream, "%s %s%s", aud_log_level_name(level), message, newline ? "\n" : "");
    fflush(stream);
}

/* A network sink's send failing with the sink's own error logged again must
 * not recurse without end. */
static _Thread_local aud_bool aud_log_in_network_sink;

static void aud_log_to_network(aud_log_t *log, aud_log_network_sink *sink, const char *timestamp,
                               aud_log_level level, const char *message, size_t length)
{
    /* The stream is the timestamp and a blank (when due), the level's first
     * letter and a blank, then the message; it goes out in datagrams of at
     * most AUD_LOG_DATAGRAM_SIZE bytes. */
    char head[AUD_LOG_TIMESTAMP_SIZE + 4];
    /* At most 15 characters of timestamp, a blank, the letter and a blank: 18 characters, which
       fit the 20 bytes of head. */
    const size_t headLength = (size_t)snprintf(head, sizeof head, "%s%s%c ", timestamp ? timestamp : "",
                                               timestamp ? " " : "", aud_log_level_name(level)[0]);
    char datagram[AUD_LOG_DATAGRAM_SIZE];
    size_t used = headLength;
    memcpy(datagram, head, headLength);
    size_t offset = 0;
    /* used starts at the head's length, so even an empty message sends one datagram. Only the
       first datagram carries the head: 3000 bytes without a timestamp go out as 2 + 1456, then
       1458, then 86. */
    while (offset < length || used > 0) {
        size_t take = length - offset;
        if (take > sizeof datagram - used)
            take = sizeof datagram - used;
        memcpy(datagram + used, message + offset, take);
        offset += take;
        used += take;
        const aud_error err = aud_socket_sendto(sink->socket, datagram, used, &sink->destination);
        used = 0;
        /* The socket is unusable, so this sink is closed and later messages skip it. The
           descriptor is saved first because closing comes before the report that prints it. */
        if (err == AUD_ERR_NOTSOCK) {
            const int fd = sink->socket;
            memset(&sink->destination, 0, sizeof sink->destination);
            aud_socket_close(&sink->socket);
            aud_log(log, AUD_LOGLEVEL_ERROR,
                    "aud_log: bad network logging socket %d - network logging disabled: %s (%d)", fd,
                    aud_error_get_message(err), (int)err);
            return;
        }
        /* Other errors drop the rest of this message but keep the sink open, so the next message
           tries again. */
        if (err != AUD_SUCCESS) {
            char where[64];
            const char *text = aud_error_get_message(err);
            aud_log(log, AUD_LOGLEVEL_NOTICE, "aud_log: network logging to %s (fd %d) failed: %s (%d)",
                    aud_socket_address_to_string(&sink->destination, where, sizeof where), sink->socket,
                    text ? text : "unknown error", (int)err);
            return;
        }
    }
}

void aud_vlog(aud_log_t *log, aud_log_level level, const char *format, va_list args)
{
    /* The cheap tests come first, so a message above the formatting threshold costs neither an
       allocation nor formatting, whatever the sink thresholds are. */
    if (!log || !format || level == AUD_LOGLEVEL_NONE || level > log->format_threshold)
        return;
    /* Formatted per call: several threads log through one environment. */
    char *message = malloc(AUD_LOG_MESSAGE_SIZE);
    if (!message)
        return;
    const int n = vsnprintf(message, AUD_LOG_MESSAGE_SIZE, format, args);
    if (n < 0) {
        free(message);
        return;
    }
    /* vsnprintf returns the untruncated length. A message of 20000 characters was cut to 16383,
       and that is the length the sinks must use. */
    const size_t length = (size_t)n < AUD_LOG_MESSAGE_SIZE ? (size_t)n : AUD_LOG_MESSAGE_SIZE - 1;
    char stamp[AUD_LOG_TIMESTAMP_SIZE];
    aud_log_timestamp(stamp);
    const uint32_t mask = log->timestamp_mask;

    if (aud_log_passes(log, AUD_LOG_SINK_STDOUT, level))
        aud_log_to_stream(stdout, (mask & AUD_LOG_TIMESTAMP_STDOUT) ? stamp : NULL, level, message, length);
    if (aud_log_passes(log, AUD_LOG_SINK_STDERR, level))
        aud_log_to_stream(stderr, (mask & AUD_LOG_TIMESTAMP_STDERR) ? stamp : NULL, level, message, length);
    if (log->file && aud_log_passes(log, AUD_LOG_SINK_FILE, level))
        aud_log_to_stream(log->file, (mask & AUD_LOG_TIMESTAMP_FILE) ? stamp : NULL, level, message, length);
    /* Shared by the debugger sink and the callback, so one mask bit governs both. */
    const char *debugStamp = (mask & AUD_LOG_TIMESTAMP_DEBUGGER) && stamp[0] ? stamp : NULL;
    if (aud_log_passes(log, AUD_LOG_SINK_DEBUGGER, level)) {
        /* Linux has no debugger output channel; the standard error stream
         * stands in for it. */
        if (debugStamp)
            fprintf(stderr, "%s:%s:%s", debugStamp, aud_log_level_name(level), message);
        else
            fprintf(stderr, "%s:%s", aud_log_level_name(level), message);
        fflush(stderr);
    }
    if (log->callback && aud_log_passes(log, AUD_LOG_SINK_CALLBACK, level))
        log->callback(log, debugStamp, level, message, length);
    /* The flag is set around the whole loop. A failure report logged from inside it re-enters
       aud_vlog and can reach the other sinks, but skips this block. It is cleared again so that
       the thread's next message can be sent. */
    if (aud_log_passes(log, AUD_LOG_SINK_NETWORK, level) && !aud_log_in_network_sink) {
        aud_log_in_network_sink = true;
        for (unsigned i = 0; i < AUD_LOG_NUM_NETWORK_SINKS; ++i) {
            aud_log_network_sink *sink = &log->network[i];
            if (aud_socket_is_valid(sink->socket))
                aud_log_to_network(log, sink, (mask & AUD_LOG_TIMESTAMP_NETWORK) ? stamp : NULL, level, message,
                                   length);
        }
        aud_log_in_network_sink = false;
    }
    free(message);
}

void aud_log(aud_log_t *log, aud_log_level level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    aud_vlog(log, level, format, args);
    va_end(args);
}
