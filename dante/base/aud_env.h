#ifndef AUD_ENV_H
#define AUD_ENV_H

/* The library environment, handed to every constructor of the library. There
 * is one process-wide environment; aud_env_setup hands out references to it.
 * The first reference starts the platform layer and creates the logger, the
 * last release frees the logger and shuts the platform layer down. Set-up and
 * release lock internally, so they may be called from any thread. */

#include "aud_log.h"

AUD_BEGIN_DECLS

/* The library's own event loop. This program builds none: every environment
 * has a NULL event loop, and every library path that would use one has a path
 * without it (the owner selects on the sockets itself). */
typedef struct aud_event_loop aud_event_loop;

#define AUD_ENV_FLAG_HEAP 0x1u            /* the record itself is heap-allocated */
#define AUD_ENV_FLAG_OWNS_LOG 0x2u        /* release frees the logger */
#define AUD_ENV_FLAG_OWNS_EVENT_LOOP 0x4u /* release frees the event loop */

typedef struct aud_env
{
    aud_log_t *log;
    aud_event_loop *event_loop; /* always NULL here */
    uint32_t refcount;
    uint32_t flags;
} aud_env;

/* Takes a reference on the process-wide environment and writes its address
 * to *env. 3 for a NULL env; 6 when the logger cannot be created (then no
 * reference is taken). */
aud_error aud_env_setup(aud_env **env);

/* Gives a reference back; NULL is ignored. A heap environment is freed with
 * what it owns. Releasing the process-wide environment when no reference is
 * held is ignored and logged. */
void aud_env_release(aud_env *env);

/* The logger of an environment; NULL for a NULL environment. */
aud_log_t *aud_env_get_log(const aud_env *env);

/* The event loop of an environment: NULL here. */
aud_event_loop *aud_env_get_event_loop(const aud_env *env);

/* Environment-logger shorthand, each function naming itself first:
 *   AUD_ENV_LOG(env, AUD_LOGLEVEL_ERROR, "%s: failed: %s\n", __func__, text); */
#define AUD_ENV_LOG(env, level, ...) aud_log(aud_env_get_log(env), (level), __VA_ARGS__)
#define AUD_ENV_LOG_CRITICAL(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_CRITICAL, __VA_ARGS__)
#define AUD_ENV_LOG_ERROR(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_ERROR, __VA_ARGS__)
#define AUD_ENV_LOG_WARNING(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_WARNING, __VA_ARGS__)
#define AUD_ENV_LOG_NOTICE(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_NOTICE, __VA_ARGS__)
#define AUD_ENV_LOG_INFO(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_INFO, __VA_ARGS__)
#define AUD_ENV_LOG_DEBUG(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_DEBUG, __VA_ARGS__)
#define AUD_ENV_LOG_VERBOSE(env, ...) AUD_ENV_LOG(env, AUD_LOGLEVEL_VERBOSE, __VA_ARGS__)

AUD_END_DECLS

#endif
