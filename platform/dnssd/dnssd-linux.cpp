// The avahi back end: browse and resolve through avahi's dns_sd compatibility
// library, which keeps one D-Bus connection and one helper thread per
// reference and hands replies over a socket; its callbacks run inside
// DNSServiceProcessResult on the caller's thread.

#include "dnssd_avahi.h"

#include <dns_sd.h>

#include <avahi-client/client.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

enum class Kind { Browse, Resolve };

struct CompatOp {
    dnssd_op base; // first: the layer reaches the back end through it
    DNSServiceRef sd = nullptr;
    Kind kind = Kind::Browse;
    dnssd_browse_reply browseReply = nullptr;
    dnssd_resolve_reply resolveReply = nullptr;
    void *context = nullptr;
    // A callback may deallocate its own reference; the record then lives on,
    // silenced, until DNSServiceProcessResult has returned.
    bool processing = false;
    bool dead = false;
};

// Without it the compatibility library prints a warning to stderr for every
// process that uses it. Set while the process starts, before any thread could
// read the environment at the same time.
const bool g_quietCompat = [] {
    setenv("AVAHI_COMPAT_NOWARN", "1", 0);
    return true;
}();

void DNSSD_API OnBrowse(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                        const char *name, const char *type, const char *domain, void *context)
{
    auto *op = static_cast<CompatOp *>(context);
    if (op->dead)
        return;
    op->browseReply(&op->base, flags, interfaceIndex, error, name, type, domain, op->context);
}

void DNSSD_API OnResolve(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                         const char *fullName, const char *hostTarget, uint16_t port, uint16_t txtLength,
                         const unsigned char *txt, void *context)
{
    auto *op = static_cast<CompatOp *>(context);
    if (op->dead)
        return;
    op->resolveReply(&op->base, flags, interfaceIndex, error, fullName, hostTarget, port, txtLength, txt,
                     op->context);
}

// The compatibility library reports a missing daemon as an unknown error;
// ask avahi-client once which it was, so the owner's log can say so.
dnssd_error ExplainFailure(DNSServiceErrorType error)
{
    if (error != kDNSServiceErr_Unknown)
        return error;
    if (!dnssd_avahi_daemon_reachable())
        return DNSSD_ERR_SERVICE_NOT_RUNNING;
    return error;
}

dnssd_error Finish(CompatOp *op, DNSServiceErrorType error, dnssd_ref *ref)
{
    if (error != kDNSServiceErr_NoError || !op->sd) {
        if (op->sd)
            DNSServiceRefDeallocate(op->sd);
        delete op;
        const dnssd_error result = ExplainFailure(error != kDNSServiceErr_NoError ? error : kDNSServiceErr_Unknown);
        dnssd_avahi_note_result(result);
        return result;
    }
    dnssd_avahi_note_result(DNSSD_OK);
    *ref = &op->base;
    return DNSSD_OK;
}

dnssd_error Browse(dnssd_ref *ref, uint32_t flags, uint32_t interfaceIndex, const char *type, const char *domain,
                   dnssd_browse_reply callback, void *context)
{
    auto *op = new (std::nothrow) CompatOp;
    if (!op)
        return DNSSD_ERR_NO_MEMORY;
    op->base.backend = dnssd_avahi_backend();
    op->kind = Kind::Browse;
    op->browseReply = callback;
    op->context = context;
    const DNSServiceErrorType error =
        DNSServiceBrowse(&op->sd, flags, interfaceIndex, type, domain, OnBrowse, op);
    return Finish(op, error, ref);
}

dnssd_error Resolve(dnssd_ref *ref, uint32_t flags, uint32_t interfaceIndex, const char *name, const char *type,
                    const char *domain, dnssd_resolve_reply callback, void *context)
{
    auto *op = new (std::nothrow) CompatOp;
    if (!op)
        return DNSSD_ERR_NO_MEMORY;
    op->base.backend = dnssd_avahi_backend();
    op->kind = Kind::Resolve;
    op->resolveReply = callback;
    op->context = context;
    const DNSServiceErrorType error =
        DNSServiceResolve(&op->sd, flags, interfaceIndex, name, type, domain, OnResolve, op);
    return Finish(op, error, ref);
}

int RefSockFd(dnssd_ref ref)
{
    auto *op = reinterpret_cast<CompatOp *>(ref);
    return op->sd ? DNSServiceRefSockFD(op->sd) : -1;
}

dnssd_error ProcessResult(dnssd_ref ref)
{
    auto *op = reinterpret_cast<CompatOp *>(ref);
    if (op->dead || !op->sd)
        return DNSSD_ERR_BAD_REFERENCE;
    op->processing = true;
    const DNSServiceErrorType error = DNSServiceProcessResult(op->sd);
    op->processing = false;
    if (op->dead) {
        delete op;
        return DNSSD_OK;
    }
    return error;
}

void RefDeallocate(dnssd_ref ref)
{
    auto *op = reinterpret_cast<CompatOp *>(ref);
    if (op->dead)
        return;
    op->dead = true;
    // Inside a callback the library still holds the reference until
    // DNSServiceProcessResult returns, so this only drops ours.
    DNSServiceRefDeallocate(op->sd);
    op->sd = nullptr;
    if (!op->processing)
        delete op;
}

void ReconfirmRecord(uint32_t, uint32_t interfaceIndex, const char *fullName, uint16_t rrType, uint16_t rrClass,
                     uint16_t, const void *)
{
    // avahi has no reconfirm: its cache ages the record out by itself.
    dnssd_log(1, "dnssd: reconfirm %s (type %u class %u) on interface %u left to avahi's cache", fullName,
              unsigned(rrType), unsigned(rrClass), unsigned(interfaceIndex));
}

const dnssd_backend kAvahiBackend = {
    "avahi", Browse, Resolve, dnssd_avahi_query_address, RefSockFd, ProcessResult, RefDeallocate, ReconfirmRecord,
};

std::atomic<bool> g_reportedMissingDaemon{false};

} // namespace

extern "C" {

const dnssd_backend *dnssd_avahi_backend(void) { return &kAvahiBackend; }

int dnssd_avahi_daemon_reachable(void)
{
    AvahiSimplePoll *poll = avahi_simple_poll_new();
    if (!poll)
        return 1; // cannot tell; do not claim the daemon is missing
    int error = 0;
    AvahiClient *client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error);
    if (client)
        avahi_client_free(client);
    avahi_simple_poll_free(poll);
    return client || error != AVAHI_ERR_NO_DAEMON;
}

void dnssd_avahi_note_result(dnssd_error result)
{
    if (result == DNSSD_ERR_SERVICE_NOT_RUNNING) {
        if (!g_reportedMissingDaemon.exchange(true))
            dnssd_log(4, "dnssd: avahi-daemon is not running; no DNS-SD discovery until it is started");
    } else if (result == DNSSD_OK) {
        if (g_reportedMissingDaemon.exchange(false))
            dnssd_log(4, "dnssd: avahi-daemon is reachable again");
    }
}

} // extern "C"
