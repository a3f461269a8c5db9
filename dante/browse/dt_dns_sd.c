#include "dt_dns_sd.h"

#include "aud_log.h"
#include "aud_socket_set.h"

#include <stdlib.h>

int32_t dt_dns_sd_process_result(aud_socket sock, dnssd_ref ref)
{
    const int ref_sock = dnssd_ref_sockfd(ref);
    if (sock != ref_sock) {
        AUD_PLOG(AUD_PLOG_ERROR, "%s: Mismatch between passed socket (%d) and service ref fd (%d)\n", __func__,
                 sock, ref_sock);
        return DNSSD_ERR_BAD_PARAM;
    }
    /* The DNS-SD library reads blocking: look first, so that a socket with
     * nothing waiting cannot stall the caller's thread. */
    aud_socket_set *one = malloc(sizeof *one);
    if (!one)
        return DNSSD_ERR_NO_MEMORY;
    aud_socket_set_clear(one);
    aud_socket_set_add(one, sock);
    const aud_timeval no_wait = {0, 0};
    uint32_t ready = 0;
    const aud_error waited = aud_socket_set_wait(one, &no_wait, &ready);
    free(one);
    if (waited != AUD_SUCCESS)
        return (int32_t)waited;
    if (ready == 0) {
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Got nothing to read ..conmon blocks here\n", __func__);
        return DNSSD_ERR_BAD_STATE;
    }
    unsigned char byte;
    size_t length = sizeof byte;
    const aud_error peeked = aud_socket_peek(sock, &byte, &length);
    if (peeked != AUD_SUCCESS && peeked != AUD_ERR_MSGSIZE)
        return (int32_t)peeked;
    if (length == 0) {
        /* Readable with nothing in it: the library's end has gone. */
        AUD_PLOG(AUD_PLOG_DEBUG, "%s: Got nothing to read ..conmon blocks here\n", __func__);
        return DNSSD_ERR_BAD_STATE;
    }
    return dnssd_process_result(ref);
}
