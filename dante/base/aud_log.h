#ifndef AUD_LOG_H
#define AUD_LOG_H

/* The two loggers of the Dante library.
 *
 * aud_log: the environment's logger (one per aud_env). A message passes a
 * sink when its level is at most the sink's threshold, and is formatted at
 * all only when it is at most the formatting threshold. Every threshold is 0
 * at creation, so with the creation settings it writes nothing.
 *
 * aud_log_process: the process-wide logger of the browse and routing code;
 * a message passes when its level is at least the threshold. With its
 * settings it writes warnings and worse to the standard error stream.
 *
 * Both format each message per call, so threads may log at once. */

#include <stdarg.h>
#include <stdio.h>

#include "aud_socket_address.h"

AUD_BEGIN_DECLS

/* Levels of aud_log (lower is more severe). */
enum
{
    AUD_LOGLEVEL_NONE = 0,
    AUD_LOGLEVEL_CRITICAL = 1,
    AUD_LOGLEVEL_ERROR = 2,
    AUD_LOGLEVEL_WARNING = 3,
    AUD_LOGLEVEL_NOTICE = 4,
    AUD_LOGLEVEL_INFO = 5,
    AUD_LOGLEVEL_DEBUG = 6,
    AUD_LOGLEVEL_VERBOSE = 7
};
typedef uint32_t aud_log_level;

/* Sinks of aud_log, the index into its thresholds. */
enum
{
    AUD_LOG_SINK_NETWORK = 0,
    AUD_LOG_SINK_STDOUT = 1,
    AUD_LOG_SINK_STDERR = 2,
    AUD_LOG_SINK_FILE = 3,
    AUD_LOG_SINK_DEBUGGER = 4,
    AUD_LOG_SINK_CALLBACK = 5,
    AUD_LOG_NUM_SINKS = 6
};

/* Bits of the timestamp mask. */
#define AUD_LOG_TIMESTAMP_NETWORK 0x01u
#define AUD_LOG_TIMESTAMP_STDOUT 0x02u
#define AUD_LOG_TIMESTAMP_STDERR 0x04u
#define AUD_LOG_TIMESTAMP_FILE 0x08u
#define AUD_LOG_TIMESTAMP_DEBUGGER 0x10u /* also the callback's */
#define AUD_LOG_TIMESTAMP_DEFAULT 0x0Eu

/* Longest formatted message of aud_log (including the NUL). */
#define AUD_LOG_MESSAGE_SIZE 16384
/* Largest datagram of the network sinks. */
#define AUD_LOG_DATAGRAM_SIZE 1458
#define AUD_LOG_NUM_NETWORK_SINKS 2

struct aud_log;
/* timestamp is NULL when none is due. */
typedef void (*aud_log_callback)(struct aud_log *log, const char *timestamp, aud_log_level level,
                                 const char *message, size_t length);

typedef struct aud_log_network_sink
{
    aud_socket_address destination;
    int socket; /* an aud_socket, -1 when closed */
} aud_log_network_sink;

/* The record is struct aud_log (aud_log_t): its name as a type cannot also
 * be the name of the function aud_log in C. */
typedef struct aud_log
{
    uint32_t format_threshold;
    uint32_t thresholds[AUD_LOG_NUM_SINKS];
    uint32_t timestamp_mask;
    FILE *file;
    aud_log_network_sink network[AUD_LOG_NUM_NETWORK_SINKS];
    aud_log_callback callback;
} aud_log_t;

/* A logger with the creation settings, or NULL when out of memory. */
aud_log_t *aud_log_new(void);

/* Closes the network sockets and frees the logger; NULL is ignored. */
void aud_log_delete(aud_log_t *log);

/* "None", "Critical", "Error", "Warning", "Notice", "Info", "Debug",
 * "Verbose"; "Undef" for any other value. */
const char *aud_log_level_name(aud_log_level level);

/* The threshold of a sink; 0 for a NULL logger or an unknown sink. */
uint32_t aud_log_get_threshold(const aud_log_t *log, unsigned sink);

/* Nothing when log is NULL or the level is above the formatting threshold. */
void aud_log(aud_log_t *log, aud_log_level level, const char *format, ...) AUD_PRINTF(3, 4);
void aud_vlog(aud_log_t *log, aud_log_level level, const char *format, va_list args) AUD_PRINTF(3, 0);

/* Levels of aud_log_process (higher is more severe; above 8 counts as 8). */
enum
{
    AUD_PLOG_NOERROR = 0,
    AUD_PLOG_DEBUG = 1,
    AUD_PLOG_INFO = 2,
    AUD_PLOG_NOTICE = 3,
    AUD_PLOG_WARNING = 4,
    AUD_PLOG_ERROR = 5,
    AUD_PLOG_CRITICAL = 6,
    AUD_PLOG_FATAL = 7,
    AUD_PLOG_UNDEFINED = 8
};

/* Sink bits of the process logger. */
#define AUD_PLOG_SINK_STDOUT 0x01u
#define AUD_PLOG_SINK_STDERR 0x02u
#define AUD_PLOG_SINK_SYSLOG 0x04u
#define AUD_PLOG_SINK_NETWORK 0x10u
#define AUD_PLOG_SINK_FILE 0x20u

/* Longest network text of the process logger. */
#define AUD_PLOG_NETWORK_TEXT_MAX 4095

/* The process logger's settings. They are process-wide and meant to be set
 * before logging starts; this program keeps the defaults: sinks stderr,
 * minimum level 4, console threshold 4 with timestamps, network threshold 2
 * without timestamps and no destination. */
typedef struct aud_log_process_settings
{
    uint32_t sinks;
    uint32_t min_level;
    uint32_t console_threshold; /* standard output, standard error and file */
    aud_bool console_timestamps;
    FILE *file;
    uint32_t network_threshold;
    aud_bool network_timestamps;
    aud_socket_address network_destination;
    int network_socket; /* an aud_socket, -1 when none */
} aud_log_process_settings;

aud_log_process_settings *aud_log_process_get_settings(void);

/* "No error", "Debug", "Info", "Notice", "Warning", "Error",
 * "Critical error", "Fatal error", "Undefined error". */
const char *aud_log_process_level_name(uint32_t level);

/* Below the minimum level nothing happens; an empty message is dropped. */
void aud_log_process(uint32_t level, const char *format, ...) AUD_PRINTF(2, 3);
void aud_vlog_process(uint32_t level, const char *format, va_list args) AUD_PRINTF(2, 0);

/* Process-logger shorthand: AUD_PLOG(AUD_PLOG_WARNING, "%s: ...", __func__). */
#define AUD_PLOG(level, ...) aud_log_process((level), __VA_ARGS__)

AUD_END_DECLS

#endif
