/*
 * Sets up, starts and stops a DNS-SD browse and hands its sockets to the owner. A new browse gets
 * its defaults and an empty tree; starting opens one DNS-SD browse per enabled kind and keeps each
 * reference with its socket in kinds[]. The running flag is set only once all enabled kinds have
 * started, and it decides which calls are accepted. Stopping also serves as the cleanup for a
 * failed start and for deletion, so it copes with a browse that is only partly started.
 */
#include "db_browse_private.h"

#include "aud_string.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

aud_error db_browse_config_init(db_browse_config *config)
{
    if (!config)
        return AUD_ERR_INVALIDPARAMETER;
    /* Leaves both interface_indexes at 0, which stands for the interface of the first
       advertisement. */
    memset(config, 0, sizeof *config);
    config->num_networks = 1;
    config->network_mask = 0xFFFFFFFFu;
    config->localhost = 1;
    config->resolve_timeout_sec = 30;
    config->resolve_timeout_usec = 0;
    return AUD_SUCCESS;
}

/* The DNS-SD layer's own lines go to the process logger with the rest. */
static void dnssd_log_line(int level, const char *text)
{
    /* The text goes in as an argument, not as the format, so a percent sign in it is printed as it
       stands. */
    AUD_PLOG((uint32_t)level, "%s\n", text);
}

aud_error db_browse_new(aud_env *env, uint32_t type_mask, db_browse **out)
{
    if (!out)
        return AUD_ERR_INVALIDPARAMETER;
    *out = NULL;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: creating new browse (types=0x%08x)\n", __func__, (unsigned)type_mask);
    /* Only bits 0 to 6 count: 0x80 is refused, while 0x81 passes and is stored as 0x01. */
    if (!(type_mask & 0x7Fu))
        return AUD_ERR_INVALIDPARAMETER;
    /* One unsupported kind refuses the whole mask: 0x41 gives AUD_ERR_NOTSUPPORTED and does not
       fall back to media devices alone. */
    if (type_mask & DB_BROWSE_TYPE_FLAG_AES67_DEVICE) {
        /* AES67 devices announce themselves by SAP, which this program does
         * not browse for. */
        AUD_PLOG(AUD_PLOG_WARNING, "%s: AES67 browsing is not available\n", __func__);
        return AUD_ERR_NOTSUPPORTED;
    }
    db_browse *browse = calloc(1, sizeof *browse);
    if (!browse)
        return AUD_ERR_NOMEMORY;
    dnssd_set_log_function(dnssd_log_line);
    browse->env = env;
    browse->type_mask = type_mask & 0x7Fu;
    /* Disabled kinds get the invalid socket as well, because db_browse_get_sockets walks all kinds
       without looking at the mask. A mask of 0x0F counts 4 kinds, which with 16 resolves makes a
       first budget of 20 sockets. */
    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        if (browse->type_mask & DB_BROWSE_TYPE_FLAG(i))
            ++browse->num_types;
        browse->kinds[i].ref = NULL;
        browse->kinds[i].sock = AUD_SOCKET_INVALID;
    }
    browse->max_resolves = DB_BROWSE_DEFAULT_MAX_RESOLVES;
    db_browse_config_init(&browse->config);
    db_browse_tree_init(&browse->tree, browse, browse->type_mask);
    browse->time_source = aud_get_monotonic_time;

    /* A missing loopback interface does not fail the creation; loopback_index then keeps the 0
       from calloc. */
    aud_interface loopback;
    const aud_error error = aud_interface_get_loopback(&loopback);
    if (error == AUD_SUCCESS) {
        browse->loopback_index = loopback.index;
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Found localhost interface with index %d\n", __func__, (int)loopback.index);
    } else {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Error getting localhost interface index: %d\n", __func__, (int)error);
    }
    *out = browse;
    return AUD_SUCCESS;
}

void db_browse_delete(db_browse *browse)
{
    if (!browse)
        return;
    /* Must come before the free: the DNS-SD references were given this browse as their callback
       context. */
    db_browse_stop(browse);
    db_browse_tree_clear(&browse->tree);
    free(browse);
}

aud_error db_browse_set_max_sockets(db_browse *browse, unsigned n)
{
    /* The budget must leave room for one resolve: with 4 kinds, 5 is the least n and allows a
       single resolve at a time. */
    if (!browse || n < browse->num_types + 1)
        return AUD_ERR_INVALIDPARAMETER;
    /* Tested before the running state, so asking for the present budget succeeds even during a
       browse. */
    if (n == browse->num_types + browse->max_resolves)
        return AUD_SUCCESS;
    if (browse->running)
        return AUD_ERR_INVALIDSTATE;
    browse->max_resolves = n - browse->num_types;
    return AUD_SUCCESS;
}

unsigned db_browse_get_max_resolves(const db_browse *browse) { return browse ? browse->max_resolves : 0; }

void db_browse_set_context(db_browse *browse, void *context)
{
    if (browse)
        browse->context = context;
}

void *db_browse_get_context(const db_browse *browse) { return browse ? browse->context : NULL; }

void db_browse_set_node_changed_callback(db_browse *browse, db_browse_node_changed_fn fn)
{
    if (browse)
        browse->node_changed = fn;
}

void db_browse_set_network_changed_callback(db_browse *browse, db_browse_changed_fn fn)
{
    if (browse)
        browse->network_changed_fn = fn;
}

void db_browse_set_sockets_changed_callback(db_browse *browse, db_browse_changed_fn fn)
{
    if (browse)
        browse->sockets_changed_fn = fn;
}

void db_browse_set_time_source(db_browse *browse, db_browse_time_source now)
{
    /* The pointer is never left NULL, since db_browse_start_config calls it without a test. */
    if (browse)
        browse->time_source = now ? now : aud_get_monotonic_time;
}

aud_bool db_browse_is_running(const db_browse *browse) { return browse && browse->running; }

aud_error db_browse_start_config(db_browse *browse, const db_browse_config *config)
{
    if (!browse || !config || config->num_networks > DB_BROWSE_MAX_NETWORKS)
        return AUD_ERR_INVALIDPARAMETER;
    if (browse->running)
        return AUD_ERR_INVALIDSTATE;
    db_browse_tree_clear(&browse->tree);
    /* A copy, so the caller's structure may go away after this call. */
    browse->config = *config;
    browse->tree.num_networks = config->num_networks;
    /* Two indexes of ten digits and a comma take 21 characters, so 32 bytes are enough. Each piece
       is at most a comma, ten digits and a NUL, which is exactly the 12 bytes of one[]. */
    char indexes[32] = "";
    for (uint32_t n = 0; n < config->num_networks; ++n) {
        char one[12];
        snprintf(one, sizeof one, n ? ",%u" : "%u", (unsigned)config->interface_indexes[n]);
        aud_strlcat(indexes, one, sizeof indexes);
    }
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: starting browse on %d interfaces: %s\n", __func__, (int)config->num_networks,
             indexes);
    browse->time_source(&browse->now);

    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        if (!(browse->type_mask & DB_BROWSE_TYPE_FLAG(i)))
            continue;
        const db_browse_type type = (db_browse_type)i;
        dnssd_ref ref = NULL;
        /* The configured interface indexes are not passed on here: the call gets 0 as its
           interface, and the browse itself as the callback's context. */
        const dnssd_error error = dnssd_browse(&ref, browse->dnssd_flags, 0, db_browse_type_service_type(type),
                                               DB_BROWSE_DOMAIN, db_dnssd_browse, browse);
        /* Success without a reference counts as a failure too. A reference that came with an error
           is released here because it is not yet in kinds[], where db_browse_stop would find it. */
        if (error != DNSSD_OK || !ref) {
            if (ref)
                dnssd_ref_deallocate(ref);
            /* Releases the kinds started earlier in this loop: when kind 2 fails, the references
               of kinds 0 and 1 are given back. */
            db_browse_stop(browse);
            AUD_PLOG(AUD_PLOG_INFO, "Error starting %s (%s) browse (dnssd err=%d)\n", db_browse_type_name(type),
                     db_browse_type_service_type(type), (int)error);
            return AUD_ERR_DNSSDFAIL;
        }
        browse->kinds[i].ref = ref;
        browse->kinds[i].sock = dnssd_ref_sockfd(ref);
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Started browsing for type %s (%s) using socket %d\n", __func__,
                 db_browse_type_name(type), db_browse_type_service_type(type), browse->kinds[i].sock);
    }
    browse->running = true;
    return AUD_SUCCESS;
}

aud_error db_browse_get_sockets(db_browse *browse, aud_socket_set *set)
{
    if (!browse || !set)
        return AUD_ERR_INVALIDPARAMETER;
    if (!browse->running)
        return AUD_ERR_INVALIDSTATE;
    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        if (browse->kinds[i].sock != AUD_SOCKET_INVALID)
            aud_socket_set_add(set, browse->kinds[i].sock);
    }
    /* Only active resolves add sockets; queued ones are not looked at. The set therefore goes
       stale as resolves begin and end, and has to be collected again. */
    for (aud_list_node *at = browse->active.first; at; at = at->next) {
        const db_resolve *resolve = at->context;
        if (resolve->sock != AUD_SOCKET_INVALID)
            aud_socket_set_add(set, resolve->sock);
    }
    return AUD_SUCCESS;
}

aud_error db_browse_stop(db_browse *browse)
{
    if (!browse)
        return AUD_ERR_INVALIDPARAMETER;
    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        if (!(browse->type_mask & DB_BROWSE_TYPE_FLAG(i)))
            continue;
        if (browse->kinds[i].ref || browse->running)
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: Stopping browsing for type %s using socket %d\n", __func__,
                     db_browse_type_name((db_browse_type)i), browse->kinds[i].sock);
        if (browse->kinds[i].ref)
            dnssd_ref_deallocate(browse->kinds[i].ref);
        /* Clearing the reference lets a second stop, such as the one in db_browse_delete, pass
           without releasing it twice. */
        browse->kinds[i].ref = NULL;
        browse->kinds[i].sock = AUD_SOCKET_INVALID;
    }
    db_resolve_cancel_all(&browse->active);
    db_resolve_cancel_all(&browse->queued);
    /* Comes after both cancels, so that any record on the free list by then is released too. */
    db_resolve_free_all(&browse->free);
    db_browse_tree_clear(&browse->tree);
    browse->running = false;
    return AUD_SUCCESS;
}
