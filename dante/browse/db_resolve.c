/*
 * Manages the life of single DNS-SD resolves, which are recycled through browse->free instead of
 * being freed after use. A resolve is taken, given its network, type and name by the caller,
 * started with db_resolve_resolve, and returned to the free list by db_resolve_cancel. Starting
 * one and releasing its reference both raise browse->sockets_changed, as the set of sockets to
 * watch is then different.
 */
#include "db_browse_private.h"

#include "aud_string.h"

#include <stdlib.h>
#include <string.h>

/* Returns a resolve that is on no list, with every field reset whether it is recycled or new; NULL
   when out of memory. The caller links it where it belongs. */
db_resolve *db_resolve_take(db_browse *browse)
{
    db_resolve *resolve = NULL;
    if (browse->free.first) {
        resolve = browse->free.first->context;
        aud_list_remove(&resolve->link);
    } else {
        resolve = calloc(1, sizeof *resolve);
        if (!resolve)
            return NULL;
        /* Set once and kept through recycling: the list functions here get from a link back to its
           resolve by this pointer. */
        resolve->link.context = resolve;
    }
    resolve->browse = browse;
    resolve->active = false;
    resolve->network = 0;
    resolve->type = DB_BROWSE_NUM_TYPES;
    resolve->name[0] = '\0';
    resolve->ref = NULL;
    resolve->sock = AUD_SOCKET_INVALID;
    resolve->deadline.tv_sec = 0;
    resolve->deadline.tv_usec = 0;
    return resolve;
}

aud_error db_resolve_resolve(db_resolve *resolve)
{
    db_browse *browse = resolve->browse;
    if (resolve->active) {
        AUD_PLOG(AUD_PLOG_DEBUG, "Error resolving %s: already resolving\n", resolve->name);
        return AUD_ERR_INVALIDSTATE;
    }
    /* A network number without a configured interface uses index 0 instead of reading past the
       configured ones. */
    const uint32_t interface_index =
        resolve->network < browse->config.num_networks ? browse->config.interface_indexes[resolve->network] : 0;
    const dnssd_error error =
        dnssd_resolve(&resolve->ref, browse->dnssd_flags, interface_index, resolve->name,
                      db_browse_type_service_type(resolve->type), DB_BROWSE_DOMAIN, db_dnssd_resolve, resolve);
    if (error != DNSSD_OK) {
        AUD_PLOG(AUD_PLOG_DEBUG, "Error resolving %s: %d\n", resolve->name, (int)error);
        /* Cancelling deallocates any non-NULL ref, so a failed start must not leave one behind.
           The resolve stays with the caller, inactive. */
        resolve->ref = NULL;
        return AUD_ERR_DNSSDFAIL;
    }
    resolve->sock = dnssd_ref_sockfd(resolve->ref);
    browse->sockets_changed = true;
    aud_timeval timeout = {browse->config.resolve_timeout_sec, browse->config.resolve_timeout_usec};
    /* Counted from browse->now, not from a fresh clock reading: now at 10.9 s and a timeout of 1.5
       s give 12.4 s. */
    resolve->deadline = browse->now;
    TimevalAdd(&resolve->deadline, &timeout);
    resolve->active = true;
    AUD_PLOG(AUD_PLOG_DEBUG, "%s: resolve '%s' initiated using socket %d\n", __func__, resolve->name, resolve->sock);
    return AUD_SUCCESS;
}

void db_resolve_cancel(db_resolve *resolve)
{
    db_browse *browse = resolve->browse;
    if (resolve->ref) {
        dnssd_ref_deallocate(resolve->ref);
        resolve->ref = NULL;
        browse->sockets_changed = true;
    }
    resolve->sock = AUD_SOCKET_INVALID;
    resolve->active = false;
    resolve->type = DB_BROWSE_NUM_TYPES;
    resolve->name[0] = '\0';
    aud_list_push_back(&browse->free, &resolve->link);
}

void db_resolve_cancel_all(aud_list *list)
{
    while (list->first)
        db_resolve_cancel(list->first->context);
}

/* Does not deallocate a DNS-SD reference, so the resolves must have been cancelled before. */
void db_resolve_free_all(aud_list *list)
{
    while (list->first) {
        db_resolve *resolve = list->first->context;
        aud_list_remove(&resolve->link);
        free(resolve);
    }
}

static void cancel_matching(aud_list *list, uint32_t network, db_browse_type type, const char *name)
{
    aud_list_node *at = list->first;
    while (at) {
        /* Read before cancelling, which puts this same link on browse->free. */
        aud_list_node *next = at->next;
        db_resolve *resolve = at->context;
        if (resolve->network == network && resolve->type == type && strcmp(resolve->name, name) == 0)
            db_resolve_cancel(resolve);
        at = next;
    }
}

/* name must not be the name buffer of a resolve on these lists: cancelling empties that buffer
   while the walk still compares against it. */
void db_resolve_cancel_instance(db_browse *browse, uint32_t network, db_browse_type type, const char *name)
{
    cancel_matching(&browse->active, network, type, name);
    cancel_matching(&browse->queued, network, type, name);
}
