// The IPv4 address query of the avahi back end. avahi's compatibility library
// has no DNSServiceQueryRecord, so this asks avahi-client's host-name resolver,
// restricted to one interface and to IPv4. The resolver runs on a poll thread
// of its own; each answer is queued and announced with one byte on a socket
// pair, so the caller waits on a socket and takes the answer in
// dnssd_process_result on its own thread, as with the other references.

#include "dnssd_avahi.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// avahi gives no TTL with a resolved address; its own default for host records.
constexpr uint32_t kHostRecordTtl = 120;

struct Answer {
    uint32_t flags = 0;
    uint32_t interfaceIndex = 0;
    dnssd_error error = DNSSD_OK;
    uint32_t address = 0; // network byte order
    std::string name;
};

struct QueryOp {
    dnssd_op base; // first: the layer reaches the back end through it
    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiHostNameResolver *resolver = nullptr;
    int readFd = -1;  // the caller waits on this end
    int writeFd = -1; // the poll thread announces answers here
    dnssd_query_reply reply = nullptr;
    void *context = nullptr;
    std::string hostName;
    std::mutex lock; // guards answers: the poll thread appends, the caller takes
    std::deque<Answer> answers;
    bool processing = false;
    bool dead = false;
};

dnssd_error FromAvahi(int error)
{
    switch (error) {
    case AVAHI_OK:
        return DNSSD_OK;
    case AVAHI_ERR_TIMEOUT:
        return DNSSD_ERR_TIMEOUT;
    case AVAHI_ERR_NOT_FOUND:
        return DNSSD_ERR_NO_SUCH_NAME;
    case AVAHI_ERR_NO_MEMORY:
        return DNSSD_ERR_NO_MEMORY;
    case AVAHI_ERR_NO_DAEMON:
    case AVAHI_ERR_DISCONNECTED:
        return DNSSD_ERR_SERVICE_NOT_RUNNING;
    case AVAHI_ERR_INVALID_HOST_NAME:
    case AVAHI_ERR_INVALID_INTERFACE:
        return DNSSD_ERR_BAD_PARAM;
    default:
        return DNSSD_ERR_UNKNOWN;
    }
}

// Poll thread.
void Post(QueryOp *op, Answer answer)
{
    {
        std::lock_guard<std::mutex> guard(op->lock);
        op->answers.push_back(std::move(answer));
    }
    const char token = 1;
    while (write(op->writeFd, &token, 1) < 0 && errno == EINTR) {
    }
}

// Poll thread.
void OnHostName(AvahiHostNameResolver *, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                const char *name, const AvahiAddress *address, AvahiLookupResultFlags, void *userdata)
{
    auto *op = static_cast<QueryOp *>(userdata);
    Answer answer;
    answer.interfaceIndex = interface >= 0 ? uint32_t(interface) : 0;
    answer.name = name ? name : op->hostName;
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
        answer.flags = DNSSD_FLAG_ADD;
        answer.address = address->data.ipv4.address;
    } else {
        answer.error = FromAvahi(avahi_client_errno(op->client));
        if (answer.error == DNSSD_OK)
            answer.error = DNSSD_ERR_UNKNOWN;
    }
    Post(op, std::move(answer));
}

// Poll thread (or inside avahi_client_new).
void OnClientState(AvahiClient *, AvahiClientState state, void *userdata)
{
    auto *op = static_cast<QueryOp *>(userdata);
    if (state != AVAHI_CLIENT_FAILURE)
        return;
    Answer answer;
    answer.error = DNSSD_ERR_SERVICE_NOT_RUNNING;
    answer.name = op->hostName;
    Post(op, std::move(answer));
}

void Free(QueryOp *op)
{
    if (op->poll)
        avahi_threaded_poll_stop(op->poll); // joins the poll thread; no callback after this
    if (op->resolver)
        avahi_host_name_resolver_free(op->resolver);
    if (op->client)
        avahi_client_free(op->client);
    if (op->poll)
        avahi_threaded_poll_free(op->poll);
    if (op->readFd >= 0)
        close(op->readFd);
    if (op->writeFd >= 0)
        close(op->writeFd);
    delete op;
}

int RefSockFd(dnssd_ref ref) { return reinterpret_cast<QueryOp *>(ref)->readFd; }

dnssd_error ProcessResult(dnssd_ref ref)
{
    auto *op = reinterpret_cast<QueryOp *>(ref);
    if (op->dead)
        return DNSSD_ERR_BAD_REFERENCE;
    char token;
    ssize_t got;
    while ((got = read(op->readFd, &token, 1)) < 0 && errno == EINTR) {
    }
    if (got != 1)
        return DNSSD_ERR_UNKNOWN;
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(op->lock);
        if (op->answers.empty())
            return DNSSD_OK;
        answer = std::move(op->answers.front());
        op->answers.pop_front();
    }
    op->processing = true;
    op->reply(&op->base, answer.flags, answer.interfaceIndex, answer.error, answer.name.c_str(), DNSSD_RR_TYPE_A,
              DNSSD_RR_CLASS_IN, answer.error == DNSSD_OK ? 4 : 0,
              answer.error == DNSSD_OK ? &answer.address : nullptr, answer.error == DNSSD_OK ? kHostRecordTtl : 0,
              op->context);
    op->processing = false;
    if (op->dead)
        Free(op);
    return DNSSD_OK;
}

void RefDeallocate(dnssd_ref ref)
{
    auto *op = reinterpret_cast<QueryOp *>(ref);
    if (op->dead)
        return;
    op->dead = true;
    if (!op->processing)
        Free(op);
}

} // namespace

extern "C" dnssd_error dnssd_avahi_query_address(dnssd_ref *ref, uint32_t, uint32_t interfaceIndex,
                                                 const char *hostName, dnssd_query_reply callback, void *context)
{
    static dnssd_backend backend = [] {
        dnssd_backend b = *dnssd_avahi_backend();
        b.name = "avahi address query";
        b.ref_sockfd = RefSockFd;
        b.process_result = ProcessResult;
        b.ref_deallocate = RefDeallocate;
        return b;
    }();

    auto *op = new (std::nothrow) QueryOp;
    if (!op)
        return DNSSD_ERR_NO_MEMORY;
    op->base.backend = &backend;
    op->reply = callback;
    op->context = context;
    op->hostName = hostName;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        delete op;
        return DNSSD_ERR_NO_MEMORY;
    }
    op->readFd = fds[0];
    op->writeFd = fds[1];
    op->poll = avahi_threaded_poll_new();
    if (!op->poll) {
        Free(op);
        return DNSSD_ERR_NO_MEMORY;
    }
    int error = 0;
    op->client = avahi_client_new(avahi_threaded_poll_get(op->poll), AvahiClientFlags(0), OnClientState, op, &error);
    if (!op->client) {
        Free(op);
        const dnssd_error result = FromAvahi(error);
        dnssd_avahi_note_result(result);
        return result;
    }
    const AvahiIfIndex interface = interfaceIndex ? AvahiIfIndex(interfaceIndex) : AVAHI_IF_UNSPEC;
    op->resolver = avahi_host_name_resolver_new(op->client, interface, AVAHI_PROTO_INET, hostName, AVAHI_PROTO_INET,
                                                AvahiLookupFlags(0), OnHostName, op);
    if (!op->resolver) {
        const dnssd_error result = FromAvahi(avahi_client_errno(op->client));
        Free(op);
        return result == DNSSD_OK ? DNSSD_ERR_UNKNOWN : result;
    }
    if (avahi_threaded_poll_start(op->poll) < 0) {
        Free(op);
        return DNSSD_ERR_UNKNOWN;
    }
    dnssd_avahi_note_result(DNSSD_OK);
    *ref = &op->base;
    return DNSSD_OK;
}
