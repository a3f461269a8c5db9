#ifndef AUD_SOCKET_SET_H
#define AUD_SOCKET_SET_H

/* The set of sockets an owner waits on. The library's objects add their
 * sockets (get-sockets); the owner waits with aud_socket_set_wait, which
 * keeps in the set only the sockets that are readable, as select does; the
 * objects' process calls then test membership and take out what they served.
 *
 * The set holds up to AUD_SOCKET_SET_MAX sockets of any descriptor value (it
 * waits with poll, not an fd_set). A zero-filled set is empty. */

#include "aud_socket.h"
#include "aud_time.h"

AUD_BEGIN_DECLS

#define AUD_SOCKET_SET_MAX 1024

typedef struct aud_socket_set
{
    uint32_t num_added; /* every socket added, also those that found no room */
    uint32_t count;     /* sockets held in sockets[] */
    aud_socket sockets[AUD_SOCKET_SET_MAX];
} aud_socket_set;

/* Empties the set. */
void aud_socket_set_clear(aud_socket_set *set);

/* Adds a socket. One already in the set changes nothing (0). A socket that
 * finds the set full is counted in num_added but not held, and gives
 * 13 RANGE. 3 for a NULL set or an invalid socket. */
aud_error aud_socket_set_add(aud_socket_set *set, aud_socket sock);

/* Takes a socket out of the set; one not in it is ignored. */
void aud_socket_set_remove(aud_socket_set *set, aud_socket sock);

aud_bool aud_socket_set_contains(const aud_socket_set *set, aud_socket sock);

/* Waits until a socket of the set is readable (or has an error pending) or
 * the timeout passes (NULL: no limit, {0, 0}: just look), then keeps only
 * the ready sockets in the set. *ready (may be NULL) is their number, 0 on a
 * timeout. 7 INTERRUPTED when a signal cut the wait (the set is unchanged);
 * 3 for a NULL set. An empty set just waits out the timeout. */
aud_error aud_socket_set_wait(aud_socket_set *set, const aud_timeval *timeout, uint32_t *ready);

AUD_END_DECLS

#endif
