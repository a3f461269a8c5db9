#pragma once
/*
 * The back ends behind dnssd.h. Every reference a back end hands out starts
 * with a struct dnssd_op naming that back end, so each call on a reference
 * reaches the back end that made it, even after another one was installed.
 */

#include "dnssd.h"

#ifdef __cplusplus
extern "C" {
#endif

struct dnssd_backend;

struct dnssd_op {
    const struct dnssd_backend *backend;
};

struct dnssd_backend {
    const char *name;
    dnssd_error (*browse)(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *service_type,
                          const char *domain, dnssd_browse_reply callback, void *context);
    dnssd_error (*resolve)(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *name,
                           const char *service_type, const char *domain, dnssd_resolve_reply callback,
                           void *context);
    dnssd_error (*query_address)(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *host_name,
                                 dnssd_query_reply callback, void *context);
    int (*ref_sockfd)(dnssd_ref ref);
    dnssd_error (*process_result)(dnssd_ref ref);
    void (*ref_deallocate)(dnssd_ref ref);
    void (*reconfirm_record)(uint32_t flags, uint32_t interface_index, const char *full_name, uint16_t rr_type,
                             uint16_t rr_class, uint16_t rdata_length, const void *rdata);
};

/* The avahi back end, installed unless a test installs another. */
const struct dnssd_backend *dnssd_avahi_backend(void);
/* Installs the back end for operations started from now on; NULL restores avahi. */
void dnssd_set_backend(const struct dnssd_backend *backend);
const struct dnssd_backend *dnssd_get_backend(void);

/* For back ends: a diagnostic line to the installed log function. */
void dnssd_log(int level, const char *format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#ifdef __cplusplus
}
#endif
