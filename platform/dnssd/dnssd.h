#pragma once
/*
 * DNS-SD client calls of the Dante library.
 *
 * The shape follows the dns_sd API that the library was designed around: a
 * call starts an operation and hands back a reference; the reference has a
 * socket that becomes readable when a reply is waiting; dnssd_process_result
 * reads one reply and runs the operation's callback on the caller's thread;
 * dnssd_ref_deallocate ends the operation (its socket is gone afterwards).
 *
 * The Linux back end talks to avahi-daemon over D-Bus: browse and resolve
 * through avahi's dns_sd compatibility library, the IPv4 address query through
 * avahi-client's host-name resolver. Tests install a scripted back end
 * (dnssd_set_backend) to produce what a real daemon does not.
 *
 * Results are 0 (DNSSD_OK) or one of the negative DNSSD_ERR_* codes, which
 * keep the dns_sd numbers so that log lines read the same on every system.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t dnssd_error;

enum {
    DNSSD_OK = 0,
    DNSSD_ERR_UNKNOWN = -65537,
    DNSSD_ERR_NO_SUCH_NAME = -65538,
    DNSSD_ERR_NO_MEMORY = -65539,
    DNSSD_ERR_BAD_PARAM = -65540,
    DNSSD_ERR_BAD_REFERENCE = -65541,
    DNSSD_ERR_BAD_STATE = -65542,
    DNSSD_ERR_UNSUPPORTED = -65544,
    DNSSD_ERR_SERVICE_NOT_RUNNING = -65563,
    DNSSD_ERR_TIMEOUT = -65568
};

/* Reply flags. */
enum {
    DNSSD_FLAG_MORE_COMING = 0x1,
    DNSSD_FLAG_ADD = 0x2 /* browse and query replies: the item is there (else it went away) */
};

enum {
    DNSSD_RR_TYPE_A = 1,
    DNSSD_RR_TYPE_PTR = 12,
    DNSSD_RR_CLASS_IN = 1,
    DNSSD_FULL_NAME_SIZE = 1024 /* buffer size for dnssd_construct_full_name */
};

typedef struct dnssd_op *dnssd_ref;

typedef void (*dnssd_browse_reply)(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error,
                                   const char *name, const char *service_type, const char *domain,
                                   void *context);

/* port in network byte order; txt is the raw TXT record (length-prefixed strings). */
typedef void (*dnssd_resolve_reply)(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error,
                                    const char *full_name, const char *host_target, uint16_t port_net,
                                    uint16_t txt_length, const unsigned char *txt, void *context);

typedef void (*dnssd_query_reply)(dnssd_ref ref, uint32_t flags, uint32_t interface_index, dnssd_error error,
                                  const char *full_name, uint16_t rr_type, uint16_t rr_class,
                                  uint16_t rdata_length, const void *rdata, uint32_t ttl, void *context);

/* interface_index 0: any interface. The callbacks run inside dnssd_process_result. */
dnssd_error dnssd_browse(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *service_type,
                         const char *domain, dnssd_browse_reply callback, void *context);
dnssd_error dnssd_resolve(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *name,
                          const char *service_type, const char *domain, dnssd_resolve_reply callback,
                          void *context);
/*
 * The IPv4 address (A record, class IN) of a host name such as "dev1.local.",
 * asked on interface_index only (0: any). Each answer arrives as a query reply
 * with a 4-byte rdata; a host that no responder answers for ends in one reply
 * with DNSSD_ERR_TIMEOUT.
 */
dnssd_error dnssd_query_address(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *host_name,
                                dnssd_query_reply callback, void *context);

/* The socket to wait on for reading; -1 for NULL. */
int dnssd_ref_sockfd(dnssd_ref ref);
/* Reads one reply (blocks when none is waiting) and runs its callback. */
dnssd_error dnssd_process_result(dnssd_ref ref);
/* Ends the operation; no callback runs for it afterwards. NULL is ignored. */
void dnssd_ref_deallocate(dnssd_ref ref);

/* The instance's full name, "name.type.domain", with the name's dots and
 * backslashes escaped; DNSSD_ERR_BAD_PARAM when it does not fit. */
dnssd_error dnssd_construct_full_name(char full_name[DNSSD_FULL_NAME_SIZE], const char *name,
                                      const char *service_type, const char *domain);
/* Asks the responder to verify a record that seems stale. Advisory: there is no result. */
void dnssd_reconfirm_record(uint32_t flags, uint32_t interface_index, const char *full_name, uint16_t rr_type,
                            uint16_t rr_class, uint16_t rdata_length, const void *rdata);

/* TXT record readers. Keys compare without regard to case; the first entry
 * of a key counts. A key without "=" is present but has no value (NULL). An
 * entry whose length runs past the record's end ends the record there. */
const void *dnssd_txt_get_value_ptr(uint16_t txt_length, const void *txt, const char *key, uint8_t *value_length);
int dnssd_txt_contains_key(uint16_t txt_length, const void *txt, const char *key);

/*
 * Where the layer's diagnostics go (NULL: nowhere). level uses the numbers of
 * the library's process logger: 1 debug ... 4 warning, 5 error. The avahi back
 * end reports here that the daemon is not running (once per process, until a
 * call succeeds again) and what a reconfirm would have asked.
 */
typedef void (*dnssd_log_function)(int level, const char *text);
void dnssd_set_log_function(dnssd_log_function log);

#ifdef __cplusplus
}
#endif
