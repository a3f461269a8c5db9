/*
 * Checks the arguments of DNS-SD calls and passes them to a replaceable back end, and looks up
 * keys in TXT records itself. Starting an operation uses the back end selected at that moment,
 * while later calls on a reference go through the back end pointer held in that reference.
 * Replacing the back end therefore affects new operations and leaves running ones with the back
 * end they carry. The selected back end and the log function are the shared state, both atomic.
 */
#include "dnssd_backend.h"

#include <dns_sd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <strings.h>

namespace {

std::atomic<const dnssd_backend *> g_backend{nullptr};
std::atomic<dnssd_log_function> g_log{nullptr};

// Falls back to the avahi back end while none is set, so setting null restores that default.
const dnssd_backend *Current()
{
    const dnssd_backend *backend = g_backend.load();
    return backend ? backend : dnssd_avahi_backend();
}

} // namespace

extern "C" {

void dnssd_set_backend(const dnssd_backend *backend) { g_backend.store(backend); }
const dnssd_backend *dnssd_get_backend(void) { return Current(); }
void dnssd_set_log_function(dnssd_log_function log) { g_log.store(log); }

void dnssd_log(int level, const char *format, ...)
{
    // Loaded once into a local, so that a concurrent reset to null cannot come between the test
    // and the call.
    const dnssd_log_function log = g_log.load();
    if (!log)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminating null.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log(level, text);
}

dnssd_error dnssd_browse(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *service_type,
                         const char *domain, dnssd_browse_reply callback, void *context)
{
    // Domain and context are not checked here; they reach the back end as given. Once the check
    // passes, the reference is cleared before the start, so it does not keep an old value if the
    // back end fails without setting it.
    if (!ref || !service_type || !callback)
        return DNSSD_ERR_BAD_PARAM;
    *ref = nullptr;
    return Current()->browse(ref, flags, interface_index, service_type, domain, callback, context);
}

dnssd_error dnssd_resolve(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *name,
                          const char *service_type, const char *domain, dnssd_resolve_reply callback,
                          void *context)
{
    if (!ref || !name || !service_type || !callback)
        return DNSSD_ERR_BAD_PARAM;
    *ref = nullptr;
    return Current()->resolve(ref, flags, interface_index, name, service_type, domain, callback, context);
}

dnssd_error dnssd_query_address(dnssd_ref *ref, uint32_t flags, uint32_t interface_index, const char *host_name,
                                dnssd_query_reply callback, void *context)
{
    // An empty host name is refused as well, whereas resolve checks its name for null only.
    if (!ref || !host_name || !*host_name || !callback)
        return DNSSD_ERR_BAD_PARAM;
    *ref = nullptr;
    return Current()->query_address(ref, flags, interface_index, host_name, callback, context);
}

// A null reference gives -1, the same value the avahi back end returns when it has no socket.
int dnssd_ref_sockfd(dnssd_ref ref) { return ref ? ref->backend->ref_sockfd(ref) : -1; }

dnssd_error dnssd_process_result(dnssd_ref ref)
{
    return ref ? ref->backend->process_result(ref) : DNSSD_ERR_BAD_REFERENCE;
}

void dnssd_ref_deallocate(dnssd_ref ref)
{
    if (ref)
        ref->backend->ref_deallocate(ref);
}

void dnssd_reconfirm_record(uint32_t flags, uint32_t interface_index, const char *full_name, uint16_t rr_type,
                            uint16_t rr_class, uint16_t rdata_length, const void *rdata)
{
    // Goes to the currently selected back end, since there is no reference here to name another;
    // without a full name nothing is sent.
    if (full_name)
        Current()->reconfirm_record(flags, interface_index, full_name, rr_type, rr_class, rdata_length, rdata);
}

dnssd_error dnssd_construct_full_name(char full_name[DNSSD_FULL_NAME_SIZE], const char *name,
                                      const char *service_type, const char *domain)
{
    if (!full_name || !service_type || !domain)
        return DNSSD_ERR_BAD_PARAM;
    // Pure text work: the compatibility library's escaping is the one every
    // other dns_sd user of this name sees.
    return DNSServiceConstructFullName(full_name, name, service_type, domain) == kDNSServiceErr_NoError
               ? DNSSD_OK
               : DNSSD_ERR_BAD_PARAM;
}

// TXT records are read here rather than by the compatibility library, whose
// key comparison minds case; keys are case-insensitive (RFC 6763, 6.4), and a
// record whose length bytes run past its end yields nothing beyond that point.
static const uint8_t *FindTxtEntry(uint16_t txtLength, const void *txt, const char *key, uint8_t *entryLength)
{
    // The record is a run of entries, each a length byte followed by that many bytes of
    // "key=value" or a bare "key".
    const auto *bytes = static_cast<const uint8_t *>(txt);
    const size_t keyLength = std::strlen(key);
    size_t at = 0;
    while (at < txtLength) {
        const uint8_t length = bytes[at];
        const uint8_t *entry = bytes + at + 1;
        // With 10 bytes in total and a length byte of 5 at offset 6, only 3 bytes remain, so the
        // search ends. The loop condition keeps this subtraction from wrapping below zero.
        if (length > txtLength - at - 1)
            return nullptr;
        // Advanced before the tests below, so that their continue moves on to the next entry.
        at += 1 + size_t(length);
        // The key must end exactly where the entry or its '=' does: for "path", the entry
        // "path=/x" passes and "pathway=1" is skipped. The length is tested first, which keeps the
        // index inside the entry.
        if (length < keyLength || (length > keyLength && entry[keyLength] != '='))
            continue;
        if (strncasecmp(reinterpret_cast<const char *>(entry), key, keyLength) == 0) {
            *entryLength = length;
            // The first match wins; a later entry with the same key is not looked at.
            return entry;
        }
    }
    return nullptr;
}

const void *dnssd_txt_get_value_ptr(uint16_t txt_length, const void *txt, const char *key, uint8_t *value_length)
{
    // Cleared before the other checks, so the length is 0 whenever null is returned.
    if (value_length)
        *value_length = 0;
    if (!txt || !key || !*key || !value_length)
        return nullptr;
    uint8_t entryLength = 0;
    const uint8_t *entry = FindTxtEntry(txt_length, txt, key, &entryLength);
    const size_t keyLength = std::strlen(key);
    if (!entry || entryLength == keyLength)
        return nullptr; // absent, or a key without "=": no value
    *value_length = uint8_t(entryLength - keyLength - 1);
    // Points into the caller's record, not at a copy, and is not null-terminated. For "path=/x"
    // the length is 7 - 4 - 1 = 2 and the value starts at offset 5; "path=" gives a non-null
    // pointer with length 0.
    return entry + keyLength + 1;
}

int dnssd_txt_contains_key(uint16_t txt_length, const void *txt, const char *key)
{
    if (!txt || !key || !*key)
        return 0;
    uint8_t entryLength = 0;
    // A bare key without '=' counts as present here, although the value lookup returns null for
    // it.
    return FindTxtEntry(txt_length, txt, key, &entryLength) != nullptr;
}

} // extern "C"
