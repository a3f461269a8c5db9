/*
 * Finds a session by session id and unicast address through a table of chains linked by the
 * sessions' own index_next field. The table is made by the first insert and doubles as sessions
 * are added. It holds only links, so removing an entry or freeing the table leaves the sessions
 * themselves alive. A session's key must stay as it was at insert, since removal hashes it again
 * to find the chain.
 */
#include "db_browse_sap_index.h"

#include <stdlib.h>

#define DB_BROWSE_SAP_INDEX_MIN 64u

static uint32_t key_slot(uint64_t session_id, uint32_t unicast_address, uint32_t size)
{
    /* size must be a power of two, as the mask keeps only low bits: 63 for 64 slots. The shifts
       bring high bits down to where the mask sees them. */
    uint64_t h = session_id ^ ((uint64_t)unicast_address << 32) ^ unicast_address;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return (uint32_t)h & (size - 1u);
}

static uint32_t session_slot(const db_browse_sap_session *s, uint32_t size)
{
    return key_slot(s->parsed.sdp.origin.session_id, s->parsed.sdp.origin.unicast_address, size);
}

db_browse_sap_session *db_browse_sap_index_find(const db_browse_sap *sap, uint64_t session_id,
                                                uint32_t unicast_address)
{
    if (!sap->index)
        return NULL;
    db_browse_sap_session *s = sap->index[key_slot(session_id, unicast_address, sap->index_size)];
    for (; s; s = s->index_next) {
        if (s->parsed.sdp.origin.session_id == session_id && s->parsed.sdp.origin.unicast_address == unicast_address)
            return s;
    }
    return NULL;
}

static aud_error grow(db_browse_sap *sap)
{
    const uint32_t size = sap->index_size ? sap->index_size * 2u : DB_BROWSE_SAP_INDEX_MIN;
    db_browse_sap_session **index = calloc(size, sizeof *index);
    if (!index)
        return AUD_ERR_NOMEMORY;
    for (uint32_t i = 0; i < sap->index_size; ++i) {
        db_browse_sap_session *s = sap->index[i];
        while (s) {
            /* Relinking overwrites index_next, so the rest of the old chain is saved first. */
            db_browse_sap_session *next = s->index_next;
            const uint32_t slot = session_slot(s, size);
            s->index_next = index[slot];
            index[slot] = s;
            s = next;
        }
    }
    free(sap->index);
    sap->index = index;
    sap->index_size = size;
    return AUD_SUCCESS;
}

aud_error db_browse_sap_index_insert(db_browse_sap *sap, db_browse_sap_session *session)
{
    /* Keep chains short: at most one session per slot on average. */
    if (sap->index_count >= sap->index_size) {
        /* The first insert gets here with 0 >= 0, the 65th with 64 >= 64. If growing fails, the
           old table and count are unchanged. */
        aud_error e = grow(sap);
        if (e != AUD_SUCCESS)
            return e;
    }
    const uint32_t slot = session_slot(session, sap->index_size);
    session->index_next = sap->index[slot];
    sap->index[slot] = session;
    sap->index_count++;
    return AUD_SUCCESS;
}

void db_browse_sap_index_remove(db_browse_sap *sap, db_browse_sap_session *session)
{
    if (!sap->index)
        return;
    /* at points to the link leading to the session, so a chain's head and a later entry are
       unlinked alike. */
    db_browse_sap_session **at = &sap->index[session_slot(session, sap->index_size)];
    for (; *at; at = &(*at)->index_next) {
        if (*at == session) {
            *at = session->index_next;
            session->index_next = NULL;
            sap->index_count--;
            return;
        }
    }
}

void db_browse_sap_index_free(db_browse_sap *sap)
{
    free(sap->index);
    sap->index = NULL;
    sap->index_size = 0;
    sap->index_count = 0;
}
