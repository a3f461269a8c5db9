#pragma once
// Shared between the avahi back end's two halves (compatibility calls and the
// avahi-client address query).

#include "dnssd_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

dnssd_error dnssd_avahi_query_address(dnssd_ref *ref, uint32_t flags, uint32_t interface_index,
                                      const char *host_name, dnssd_query_reply callback, void *context);
/* 0 only when avahi-client says the daemon is not there. */
int dnssd_avahi_daemon_reachable(void);
/* Reports a missing daemon once, and its return. */
void dnssd_avahi_note_result(dnssd_error result);

#ifdef __cplusplus
}
#endif
