/* One pass of a browse over the sockets its owner found ready. */

#include "db_browse_private.h"
#include "dt_dns_sd.h"

/* a is before b. */
static aud_bool earlier(const aud_timeval *a, const aud_timeval *b)
{
    /* Strict, so equal times are not earlier: a deadline of 10.500000 s is still open at 10.500000
       and has passed at 10.500001. */
    return a->tv_sec < b->tv_sec || (a->tv_sec == b->tv_sec && a->tv_usec < b->tv_usec);
}

/* The replies to outstanding resolves. A resolve whose reference fails is
 * dropped like one that answers with an error: the other instances go on. */
static aud_error process_resolves(db_browse *browse, aud_socket_set *set)
{
    aud_list_node *at = browse->active.first;
    while (at) {
        /* Read before the reply is handled, since both the callback and the failure path can
           cancel this resolve and take it off the list. */
        aud_list_node *next = at->next;
        db_resolve *resolve = at->context;
        /* Kept in a local because the callback may cancel the resolve, and the same socket must
           still be taken out of the set afterwards. */
        const aud_socket sock = resolve->sock;
        if (sock != AUD_SOCKET_INVALID && aud_socket_set_contains(set, sock)) {
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: processing resolve %p (type=%d name=%s sdref=%p s=%u)\n", __func__,
                     (void *)resolve, (int)resolve->type, resolve->name, (void *)resolve->ref, (unsigned)sock);
            const int32_t result = dt_dns_sd_process_result(sock, resolve->ref);
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: processed resolve %p with err %d\n", __func__, (void *)resolve,
                     (int)result);
            aud_socket_set_remove(set, sock);
            /* The callback may already have cancelled the resolve; active tells whether there is
               still one to drop. */
            if (result != 0 && resolve->active) {
                AUD_PLOG(AUD_PLOG_INFO, "%s: dropping resolve of '%s' after a DNS-SD failure (%d)\n", __func__,
                         resolve->name, (int)result);
                db_resolve_cancel(resolve);
            }
            if (browse->error != AUD_SUCCESS)
                return browse->error;
        }
        at = next;
    }
    return AUD_SUCCESS;
}

/* Runs after process_resolves, so an answer that is ready in this pass still counts even if its
   deadline has just passed. */
static void time_out_resolves(db_browse *browse)
{
    aud_list_node *at = browse->active.first;
    while (at) {
        aud_list_node *next = at->next;
        db_resolve *resolve = at->context;
        if (earlier(&resolve->deadline, &browse->now)) {
            char full_name[DNSSD_FULL_NAME_SIZE] = "";
            /* Built before the cancel, while the record still holds its name and type; a free
               record has the type DB_BROWSE_NUM_TYPES. */
            dnssd_construct_full_name(full_name, resolve->name, db_browse_type_service_type(resolve->type),
                                      DB_BROWSE_DOMAIN);
            AUD_PLOG(AUD_PLOG_DEBUG, "%s: Resolve %s/%s (%s) timed out, removing and reconfirming\n", __func__,
                     db_browse_type_name(resolve->type), resolve->name, full_name);
            const uint32_t interface_index = browse->config.interface_indexes[0];
            db_resolve_cancel(resolve);
            dnssd_reconfirm_record(0, interface_index, full_name, DNSSD_RR_TYPE_PTR, DNSSD_RR_CLASS_IN, 0, NULL);
        }
        at = next;
    }
}

/* Browse references: a failure here is the end of browsing. */
static aud_error process_browses(db_browse *browse, aud_socket_set *set)
{
    for (unsigned i = 0; i < DB_BROWSE_NUM_TYPES; ++i) {
        const aud_socket sock = browse->kinds[i].sock;
        if (sock == AUD_SOCKET_INVALID || !aud_socket_set_contains(set, sock))
            continue;
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: processing %s socket %d\n", __func__, db_browse_type_name((db_browse_type)i),
                 sock);
        const int32_t result = dt_dns_sd_process_result(sock, browse->kinds[i].ref);
        /* Taken out once handled, so the set comes back to the owner without the sockets this pass
           has dealt with. */
        aud_socket_set_remove(set, sock);
        if (result != 0) {
            AUD_PLOG(AUD_PLOG_INFO, "%s: browsing for %s failed (dnssd err=%d)\n", __func__,
                     db_browse_type_name((db_browse_type)i), (int)result);
            return AUD_ERR_DNSSDFAIL;
        }
        if (browse->error != AUD_SUCCESS)
            return browse->error;
    }
    return AUD_SUCCESS;
}

/* Keeps at most max_resolves outstanding: with 16 allowed and 14 active, two queued ones start and
   the rest wait for a later pass. A resolve that cannot be started is dropped and ends the loop,
   leaving those behind it queued. */
static void start_queued(db_browse *browse)
{
    while (browse->active.count < browse->max_resolves && browse->queued.first) {
        db_resolve *resolve = browse->queued.first->context;
        if (db_resolve_resolve(resolve) != AUD_SUCCESS) {
            db_resolve_cancel(resolve);
            break;
        }
        aud_list_push_back(&browse->active, &resolve->link);
    }
}

/* Looks only at the head of the active list; resolves are appended as they start, so the head has
   waited longest. Zero in both fields means that nothing is outstanding. */
static void next_deadline(const db_browse *browse, aud_timeval *next)
{
    next->tv_sec = 0;
    next->tv_usec = 0;
    if (browse->active.first) {
        const db_resolve *first = browse->active.first->context;
        *next = first->deadline;
    }
}

/* The order matters: answers and timeouts make room among the active resolves, browse replies add
   to the queue, and only then are queued ones started. An instance advertised in this pass can
   thus be resolving before it ends. A failure skips the remaining steps but not the clean-up and
   the owner's callbacks. */
aud_error db_browse_process(db_browse *browse, aud_socket_set *set, aud_timeval *next)
{
    if (!browse || !set)
        return AUD_ERR_INVALIDPARAMETER;
    if (!browse->running)
        return AUD_ERR_INVALIDSTATE;
    browse->time_source(&browse->now);
    /* The DNS-SD callbacks and the tree report through these fields, so they are cleared before
       the first socket is handled. */
    browse->error = AUD_SUCCESS;
    browse->sockets_changed = false;
    browse->network_changed = false;

    aud_error result = process_resolves(browse, set);
    if (result == AUD_SUCCESS) {
        time_out_resolves(browse);
        result = process_browses(browse, set);
    }
    if (result == AUD_SUCCESS)
        start_queued(browse);
    /* Free records are released only now, when no list walk or DNS-SD callback of this pass can
       still be holding one. */
    db_resolve_free_all(&browse->free);
    if (browse->network_changed && browse->network_changed_fn)
        browse->network_changed_fn(browse);
    if (browse->sockets_changed && browse->sockets_changed_fn)
        browse->sockets_changed_fn(browse);
    if (next)
        next_deadline(browse, next);
    return result;
}
