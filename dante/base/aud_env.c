#include "aud_env.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>

#include "aud_platform_startup.h"

static aud_env aud_process_env;

/* Set-up and release of the process-wide environment run under this lock,
 * so that the count, the logger and the platform steps stay consistent even
 * for a caller that does not serialise them itself. */
static pthread_mutex_t aud_env_lock = PTHREAD_MUTEX_INITIALIZER;

aud_error aud_env_setup(aud_env **env)
{
    if (!env)
        return AUD_ERR_INVALIDPARAMETER;
    pthread_mutex_lock(&aud_env_lock);
    if (aud_process_env.refcount == 0) {
        /* A failing platform step is not passed on: sockets report it. */
        aud_platform_startup();
        aud_log_t *log = aud_log_new();
        if (!log) {
            /* Count 0 means stopped, so sockets keep failing as they should. */
            aud_platform_shutdown();
            pthread_mutex_unlock(&aud_env_lock);
            return AUD_ERR_NOMEMORY;
        }
        aud_process_env.log = log;
        aud_process_env.event_loop = NULL;
        aud_process_env.flags |= AUD_ENV_FLAG_OWNS_LOG;
    }
    aud_process_env.refcount++;
    *env = &aud_process_env;
    pthread_mutex_unlock(&aud_env_lock);
    return AUD_SUCCESS;
}

static void aud_env_release_heap(aud_env *env)
{
    /* No event loop is ever built here, so an owned one cannot exist. */
    if ((env->flags & AUD_ENV_FLAG_OWNS_LOG) && env->log)
        aud_log_delete(env->log);
    env->log = NULL;
    env->event_loop = NULL;
    env->refcount = 0;
    env->flags = 0;
    free(env);
}

void aud_env_release(aud_env *env)
{
    if (!env)
        return;
    if (env != &aud_process_env) {
        if (env->flags & AUD_ENV_FLAG_HEAP)
            aud_env_release_heap(env);
        return;
    }
    pthread_mutex_lock(&aud_env_lock);
    if (aud_process_env.refcount == 0) {
        pthread_mutex_unlock(&aud_env_lock);
        /* An unbalanced release: counting below zero would wrap and keep the
         * environment alive for ever; ignore it and say so. */
        aud_log_process(AUD_PLOG_WARNING, "%s: environment released without a reference; ignored\n", __func__);
        return;
    }
    aud_process_env.refcount--;
    if (aud_process_env.refcount == 0) {
        if (aud_process_env.flags & AUD_ENV_FLAG_OWNS_LOG) {
            aud_log_delete(aud_process_env.log);
            aud_process_env.log = NULL;
            aud_process_env.flags &= ~AUD_ENV_FLAG_OWNS_LOG;
        }
        aud_platform_shutdown();
    }
    pthread_mutex_unlock(&aud_env_lock);
}

aud_log_t *aud_env_get_log(const aud_env *env)
{
    return env ? env->log : NULL;
}

aud_event_loop *aud_env_get_event_loop(const aud_env *env)
{
    return env ? env->event_loop : NULL;
}
