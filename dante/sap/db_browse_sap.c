/*
 * Receives session announcements on a UDP socket and keeps the set of sessions currently
 * announced, telling a callback what was added, changed or removed. Opening binds the socket and
 * joins the group; each process call then reads one datagram into the shared buffer, parses it
 * into the shared scratch record and compares that with the stored session. Each session sits in
 * both a list, used for walking, and an index, used for lookup, and the two must be changed
 * together. Silent sessions leave only when the owner calls the expiry functions.
 */
#include "db_browse_sap.h"
#include "db_browse_sap_index.h"

#include "aud_interface.h"
#include "aud_os.h"
#include "aud_time.h"

#include <stdlib.h>
#include <string.h>

aud_error db_browse_sap_new(aud_env *env, void *browse, db_browse_sap **out)
{
    if (!env || !out)
        return AUD_ERR_INVALIDPARAMETER;
    db_browse_sap *sap = calloc(1, sizeof *sap);
    if (!sap)
        return AUD_ERR_NOMEMORY;
    sap->env = env;
    sap->browse = browse;
    /* The zero left by calloc is not the closed mark: the other functions compare with
       AUD_SOCKET_INVALID, so it has to be set here. */
    sap->socket = AUD_SOCKET_INVALID;
    *out = sap;
    return AUD_SUCCESS;
}

void db_browse_sap_delete(db_browse_sap *sap)
{
    if (!sap)
        return;
    /* Sessions go before the index, because unlinking each one still works on the index. */
    db_browse_sap_clear(sap);
    db_browse_sap_index_free(sap);
    aud_socket_close(&sap->socket);
    free(sap);
}

void db_browse_sap_set_callback(db_browse_sap *sap, db_browse_sap_callback callback)
{
    if (sap)
        sap->callback = callback;
}

void db_browse_sap_set_interfaces(db_browse_sap *sap, uint32_t count, uint32_t index)
{
    if (!sap)
        return;
    /* Only the join reads these values, so a change takes effect at the next open and does not
       move a socket that is already listening. */
    sap->interface_count = count;
    sap->interface_index = index;
}

aud_socket db_browse_sap_get_socket(const db_browse_sap *sap)
{
    return sap ? sap->socket : AUD_SOCKET_INVALID;
}

static aud_error sap_join(db_browse_sap *sap, const aud_socket_address *group)
{
    aud_interface *list = NULL;
    unsigned count = 0;
    aud_error e = aud_interface_list_with_env(sap->env, &list, &count);
    if (e != AUD_SUCCESS) {
        aud_errbuf eb;
        AUD_ENV_LOG_ERROR(sap->env, "%s: failed to get interface list: %s (%d)\n", __func__, aud_error_message(e, eb), (int)e);
        return e;
    }
    const aud_interface *chosen = NULL;
    /* A configured index must match exactly, with no fallback to another interface; only index 0
       takes the first entry of the list. */
    if (sap->interface_index != 0) {
        for (unsigned i = 0; i < count && !chosen; ++i) {
            if (list[i].index == sap->interface_index)
                chosen = &list[i];
        }
        if (!chosen) {
            AUD_ENV_LOG_ERROR(sap->env, "%s: failed to get active interface index : %d\n", __func__, (int)sap->interface_index);
            aud_free(list);
            return AUD_ERR_NODEV;
        }
    } else if (count > 0) {
        chosen = &list[0];
    } else {
        aud_free(list);
        return AUD_ERR_NODEV;
    }
    e = aud_socket_join(sap->socket, group, chosen);
    if (e != AUD_SUCCESS) {
        aud_errbuf eb;
        AUD_ENV_LOG_ERROR(sap->env, "%s: failed to add membership to interface index %d, %s (%d)\n", __func__,
                          (int)chosen->index, aud_error_message(e, eb), (int)e);
    }
    /* chosen points into the list, so the list is freed only after the join and the log line that
       reads chosen->index. */
    aud_free(list);
    return e;
}

aud_error db_browse_sap_open(db_browse_sap *sap, const char *group_text)
{
    if (!sap || !group_text)
        return AUD_ERR_INVALIDPARAMETER;
    /* Either value is enough: index 0 with count 2 passes and later joins on the first listed
       interface, while 0 and 0 is refused. */
    if (sap->interface_index == 0 && sap->interface_count == 0)
        return AUD_ERR_INVALIDPARAMETER;

    aud_socket_address group, any;
    aud_error e = aud_socket_address_from_string(&group, AUD_AF_INET, group_text, DB_BROWSE_SAP_PORT);
    if (e != AUD_SUCCESS)
        return e;
    aud_socket_address_init_any(&any, AUD_AF_INET, DB_BROWSE_SAP_PORT);

    /* An open socket is kept and only joined to the group again, since creating and binding it is
       needed once. */
    if (sap->socket == AUD_SOCKET_INVALID) {
        e = aud_socket_open_udp(&sap->socket, AUD_AF_INET);
        if (e != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(sap->env, "%s: failed to create aes67 udp socket\n", __func__);
            return e;
        }
        /* Both reuse options must come before bind to have an effect on it. Their failures go into
           o and are only logged, as bind itself decides whether the port can be had. */
        aud_error o = aud_socket_set_reuse_address(sap->socket, 1);
        if (o != AUD_SUCCESS)
            AUD_ENV_LOG_WARNING(sap->env, "%s: failed to setopt for reusing aes67 sap address : erronum (%d)\n", __func__, (int)o);
        o = aud_socket_set_reuse_port(sap->socket, 1);
        if (o != AUD_SUCCESS)
            AUD_ENV_LOG_DEBUG(sap->env, "%s: failed to setopt for reusing aes67 sap port : erronum (%d)\n", __func__, (int)o);
        e = aud_socket_bind(sap->socket, &any);
        if (e != AUD_SUCCESS) {
            AUD_ENV_LOG_ERROR(sap->env, "%s: failed to listen bind() for aes67\n", __func__);
            aud_socket_close(&sap->socket);
            return e;
        }
        /* The owner's select loop must never block in a read. */
        e = aud_socket_set_blocking(sap->socket, false);
        if (e != AUD_SUCCESS) {
            aud_socket_close(&sap->socket);
            return e;
        }
    }
    /* A failed join closes the socket even if it was already open before this call. */
    e = sap_join(sap, &group);
    if (e != AUD_SUCCESS)
        aud_socket_close(&sap->socket);
    return e;
}

aud_error db_browse_sap_close(db_browse_sap *sap)
{
    if (!sap)
        return AUD_ERR_INVALIDPARAMETER;
    if (sap->socket == AUD_SOCKET_INVALID)
        return AUD_ERR_SHUTDOWN;
    return aud_socket_close(&sap->socket);
}

/* Takes a session out of the list and the index; the caller frees it. */
static void session_unlink(db_browse_sap *sap, db_browse_sap_session *s)
{
    db_browse_sap_index_remove(sap, s);
    aud_list_remove(&s->node);
}

void db_browse_sap_clear(db_browse_sap *sap)
{
    if (!sap)
        return;
    /* Unlinking removes the first node, so the loop reads the head afresh each time until the list
       is empty. */
    while (sap->sessions.first) {
        db_browse_sap_session *s = sap->sessions.first->context;
        session_unlink(sap, s);
        free(s);
    }
}

static void sap_event(db_browse_sap *sap, const db_sap_parsed *parsed, unsigned kind)
{
    if (!sap->callback)
        return;
    db_browse_sap_event ev = { DB_BROWSE_SAP_EVENT_TYPE, parsed };
    sap->callback(sap->browse, &ev, kind);
}

const db_browse_sap_session *db_browse_sap_find(const db_browse_sap *sap, uint64_t session_id, uint32_t unicast_address)
{
    return sap ? db_browse_sap_index_find(sap, session_id, unicast_address) : NULL;
}

uint32_t db_browse_sap_session_count(const db_browse_sap *sap)
{
    return sap ? sap->sessions.count : 0;
}

aud_error db_browse_sap_handle_packet(db_browse_sap *sap, const uint8_t *packet, size_t size, uint32_t now)
{
    if (!sap || !packet)
        return AUD_ERR_INVALIDPARAMETER;
    db_sap_parsed *p = &sap->scratch;
    /* Parsing into the scratch record leaves the stored sessions untouched when the packet is bad. */
    if (get_sdp_parsed_structure(packet, size, p) != AUD_SUCCESS) {
        AUD_ENV_LOG_ERROR(sap->env, "%s: failed to parse SAP + SDP packet\n", "db_browse_sap_process");
        return AUD_ERR_INVALIDDATA;
    }
    /* The key is the session id together with the origin address, so two senders using the same id
       stay separate sessions. */
    db_browse_sap_session *s = db_browse_sap_index_find(sap, p->sdp.origin.session_id, p->sdp.origin.unicast_address);
    /* A deletion for an unknown session succeeds without an event. */
    if (p->deletion) {
        if (s) {
            /* The listener sees the record as it was announced, then it is gone. */
            session_unlink(sap, s);
            sap_event(sap, &s->parsed, DB_BROWSE_SAP_REMOVED);
            free(s);
        }
        return AUD_SUCCESS;
    }
    if (!s) {
        s = calloc(1, sizeof *s);
        if (!s)
            return AUD_ERR_NOMEMORY;
        s->node.context = s;
        s->context = sap->browse;
        s->last_seen = now;
        s->parsed = *p;
        /* The insert is the only step here that can fail, so it comes before the list and the
           event; on failure the session can simply be freed. */
        if (db_browse_sap_index_insert(sap, s) != AUD_SUCCESS) {
            free(s);
            return AUD_ERR_NOMEMORY;
        }
        aud_list_push_back(&sap->sessions, &s->node);
        sap_event(sap, &s->parsed, DB_BROWSE_SAP_ADDED);
        return AUD_SUCCESS;
    }
    /* A repeated announcement renews the age even when its content is unchanged. The record is
       replaced and an event sent only when the hash differs, so periodic repeats stay silent. */
    s->last_seen = now;
    if (s->parsed.msg_id_hash != p->msg_id_hash) {
        s->parsed = *p;
        sap_event(sap, &s->parsed, DB_BROWSE_SAP_CHANGED);
    }
    return AUD_SUCCESS;
}

aud_error db_browse_sap_process(aud_socket sock, db_browse_sap *sap)
{
    if (!sap || sock == AUD_SOCKET_INVALID || sock != sap->socket)
        return AUD_ERR_INVALIDPARAMETER;
    /* len goes in as the room available, 500, and comes back as the number of bytes received. */
    size_t len = DB_BROWSE_SAP_BUFFER_SIZE;
    aud_error e = aud_socket_recv(sock, sap->buffer, &len);
    if (e == AUD_ERR_MSGSIZE) {
        /* Cut at the buffer's end: never parse half an announcement. */
        AUD_ENV_LOG_WARNING(sap->env, "%s: dropped an aes67 datagram longer than %d bytes\n", __func__,
                            DB_BROWSE_SAP_BUFFER_SIZE);
        return e;
    }
    if (e != AUD_SUCCESS) {
        /* A timeout only means that no datagram was waiting on the non-blocking socket, so it is
           returned without a log line. */
        if (e != AUD_ERR_TIMEDOUT)
            AUD_ENV_LOG_ERROR(sap->env, "%s: failed to get aes67 socket data - errno - %d\n", __func__, (int)e);
        return e;
    }
    /* The buffer has one byte more than the receive limit, so even a full 500-byte datagram leaves
       index 500 for the terminator. */
    sap->buffer[len] = '\0';
    /* Ages are measured on the monotonic clock, so that a step of the wall
     * clock neither keeps a withdrawn session nor expires every one. */
    aud_timeval now;
    aud_get_monotonic_time(&now);
    return db_browse_sap_handle_packet(sap, sap->buffer, len, now.tv_sec);
}

void db_browse_sap_expire_at(db_browse_sap *sap, uint32_t now)
{
    if (!sap)
        return;
    aud_list_node *n = sap->sessions.first;
    while (n) {
        /* Taken before the session may be freed. The callback must not clear the sessions during
           this walk, or next would point to freed memory. */
        aud_list_node *next = n->next;
        db_browse_sap_session *s = n->context;
        /* The first test keeps the unsigned subtraction from wrapping when now is earlier than
           last_seen. For a session last seen at 1000, 4599 gives an age of 3599 and keeps it,
           while 4600 gives 3600 and removes it. */
        if (now >= s->last_seen && now - s->last_seen >= DB_BROWSE_SAP_EXPIRY_SECONDS) {
            /* Unlinked before the event, so a lookup from inside the callback no longer finds the
               session, but freed after it because the event points at its record. */
            session_unlink(sap, s);
            sap_event(sap, &s->parsed, DB_BROWSE_SAP_REMOVED);
            free(s);
        }
        n = next;
    }
}

void db_browse_sap_expire(db_browse_sap *sap)
{
    aud_timeval now;
    /* Must be the same clock that process uses for last_seen, or the ages would compare unrelated
       times. */
    aud_get_monotonic_time(&now);
    db_browse_sap_expire_at(sap, now.tv_sec);
}
