#ifndef DT_DNS_SD_H
#define DT_DNS_SD_H
/* Processing one ready DNS-SD reference, for the browse and the routing
 * engine alike. */

#include "aud_socket.h"
#include "dnssd.h"

AUD_BEGIN_DECLS

/* Checks that sock is the reference's socket (else DNSSD_ERR_BAD_PARAM)
 * and that it holds something to read (else DNSSD_ERR_BAD_STATE, so the
 * call never blocks), then processes one reply, whose callback runs inside
 * this call. A failing peek returns its aud_error. */
int32_t dt_dns_sd_process_result(aud_socket sock, dnssd_ref ref);

AUD_END_DECLS

#endif
