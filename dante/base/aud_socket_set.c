/*
 * Keeps a packed array of descriptors in the order they were added and waits on it with poll. Only
 * the first count entries mean anything. A wait shrinks the set to the ready sockets, so the owner
 * has to add its sockets again before the next wait.
 */
#include "aud_socket_set.h"

#include <string.h>

#include "SocketPoll.h"

void aud_socket_set_clear(aud_socket_set *set)
{
    if (!set)
        return;
    set->num_added = 0;
    set->count = 0;
}

aud_bool aud_socket_set_contains(const aud_socket_set *set, aud_socket sock)
{
    if (!set)
        return false;
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->sockets[i] == sock)
            return true;
    }
    return false;
}

aud_error aud_socket_set_add(aud_socket_set *set, aud_socket sock)
{
    if (!set || !aud_socket_is_valid(sock))
        return AUD_ERR_INVALIDPARAMETER;
    if (aud_socket_set_contains(set, sock))
        return AUD_SUCCESS;
    /* Counted before the room check, so a caller can see how many sockets were wanted: adding 1025
       different ones to an empty set leaves num_added at 1025 and count at 1024. */
    set->num_added++;
    if (set->count >= AUD_SOCKET_SET_MAX)
        return AUD_ERR_RANGE;
    set->sockets[set->count++] = sock;
    return AUD_SUCCESS;
}

void aud_socket_set_remove(aud_socket_set *set, aud_socket sock)
{
    if (!set)
        return;
    for (uint32_t i = 0; i < set->count; ++i) {
        if (set->sockets[i] == sock) {
            /* Closes the gap and keeps the order; removing index 1 of 4 moves two entries.
               num_added is left alone. */
            memmove(&set->sockets[i], &set->sockets[i + 1], (set->count - i - 1) * sizeof set->sockets[0]);
            set->count--;
            return;
        }
    }
}

aud_error aud_socket_set_wait(aud_socket_set *set, const aud_timeval *timeout, uint32_t *ready)
{
    if (!set)
        return AUD_ERR_INVALIDPARAMETER;
    /* Widening before the multiplication keeps large second counts from overflowing: {2, 500000}
       becomes 2500000 microseconds. -1 stands for no limit. */
    const int64_t limit = timeout ? (int64_t)timeout->tv_sec * 1000000 + timeout->tv_usec : -1;
    unsigned char marks[AUD_SOCKET_SET_MAX];
    size_t found = 0;
    const int err = tess_poll_readable(set->sockets, marks, set->count, limit, &found);
    if (err != 0)
        return aud_error_from_errno(err);
    /* As select leaves only the ready descriptors in its set. */
    uint32_t kept = 0;
    /* Compacting in place works because kept never passes i. Sockets 5, 7, 9 with marks 1, 0, 1
       become 5, 9. */
    for (uint32_t i = 0; i < set->count; ++i) {
        if (marks[i])
            set->sockets[kept++] = set->sockets[i];
    }
    set->count = kept;
    set->num_added = kept;
    if (ready)
        *ready = kept;
    return AUD_SUCCESS;
}
