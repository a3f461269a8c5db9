#ifndef DB_BROWSE_SAP_H
#define DB_BROWSE_SAP_H

/* The AES67 part of the browse: a listener for SAP announcements on the SAP
 * group and port 9875, and the list of announced sessions with add, change
 * and remove events. It owns no thread: its owner selects on the socket,
 * calls db_browse_sap_process when it is readable and db_browse_sap_expire
 * now and then; every event callback runs inside those calls. */

#include "aud_env.h"
#include "aud_list.h"
#include "aud_socket.h"
#include "db_sap_parsed.h"

AUD_BEGIN_DECLS

#define DB_BROWSE_SAP_PORT 9875
#define DB_BROWSE_SAP_GROUP "239.255.255.255"
#define DB_BROWSE_SAP_BUFFER_SIZE 500
/* A session not announced again for this long is gone. */
#define DB_BROWSE_SAP_EXPIRY_SECONDS 3600u

#define DB_BROWSE_SAP_EVENT_TYPE 3u

enum
{
    DB_BROWSE_SAP_ADDED = 0,
    DB_BROWSE_SAP_CHANGED = 1,
    DB_BROWSE_SAP_REMOVED = 2
};

typedef struct db_browse_sap_event
{
    uint32_t type; /* DB_BROWSE_SAP_EVENT_TYPE */
    const db_sap_parsed *session;
} db_browse_sap_event;

/* browse: the owner given to db_browse_sap_new; kind DB_BROWSE_SAP_*. The
 * record is valid during the call only. */
typedef void (*db_browse_sap_callback)(void *browse, const db_browse_sap_event *event, unsigned kind);

typedef struct db_browse_sap_session
{
    aud_list_node node;
    struct db_browse_sap_session *index_next; /* the index's chain */
    uint32_t last_seen; /* seconds on the monotonic clock */
    void *context;      /* the browse's */
    db_sap_parsed parsed;
} db_browse_sap_session;

typedef struct db_browse_sap
{
    aud_env *env;
    void *browse;
    aud_list sessions;
    db_browse_sap_session **index; /* by origin session id and address */
    uint32_t index_size;           /* slots, a power of two (0 before the first session) */
    uint32_t index_count;
    aud_socket socket;
    db_browse_sap_callback callback;
    uint32_t interface_index; /* 0: none configured */
    uint32_t interface_count; /* interfaces the browse is configured with */
    uint8_t buffer[DB_BROWSE_SAP_BUFFER_SIZE + 1];
    db_sap_parsed scratch;
} db_browse_sap;

/* A closed listener with no sessions into *out. 3 for NULL out or env, 6
 * when out of memory. */
aud_error db_browse_sap_new(aud_env *env, void *browse, db_browse_sap **out);

/* Frees every session (without events), closes the socket, frees the
 * record. NULL is ignored. */
void db_browse_sap_delete(db_browse_sap *sap);

void db_browse_sap_set_callback(db_browse_sap *sap, db_browse_sap_callback callback);

/* The interfaces the browse is configured with: how many, and the index of
 * the one to listen on (0: the first of the PC's list). */
void db_browse_sap_set_interfaces(db_browse_sap *sap, uint32_t count, uint32_t index);

/* The socket, AUD_SOCKET_INVALID while closed. */
aud_socket db_browse_sap_get_socket(const db_browse_sap *sap);

/* Opens the socket on port 9875 and joins group (dotted text). 3 without a
 * configured interface or for a bad group text; 37 when no interface has
 * the configured index; socket and join failures as aud_error. */
aud_error db_browse_sap_open(db_browse_sap *sap, const char *group);

/* Closes the socket; 45 SHUTDOWN when it is not open. Sessions stay. */
aud_error db_browse_sap_close(db_browse_sap *sap);

/* Frees every session without events. */
void db_browse_sap_clear(db_browse_sap *sap);

/* Reads and handles one datagram from sock (the listener's). 10 when none
 * waits; 31 for a datagram longer than the buffer, which is dropped; 4 for
 * one that does not parse; socket failures as aud_error. */
aud_error db_browse_sap_process(aud_socket sock, db_browse_sap *sap);

/* Handles one SAP packet received at now (seconds on the monotonic clock,
 * aud_get_monotonic_time). */
aud_error db_browse_sap_handle_packet(db_browse_sap *sap, const uint8_t *packet, size_t size, uint32_t now);

/* Removes, with event 2, every session last announced 3600 s or more
 * before now; db_browse_sap_expire uses the monotonic clock's time. */
void db_browse_sap_expire_at(db_browse_sap *sap, uint32_t now);
void db_browse_sap_expire(db_browse_sap *sap);

/* The number of sessions, and the session with that origin session id and
 * unicast address (NULL when none). */
uint32_t db_browse_sap_session_count(const db_browse_sap *sap);
const db_browse_sap_session *db_browse_sap_find(const db_browse_sap *sap, uint64_t session_id, uint32_t unicast_address);

AUD_END_DECLS

#endif
