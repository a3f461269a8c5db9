/*
 * Replaces the DNS-SD back end with one that a test drives by hand. Opening an operation logs the
 * call and creates a reference with its own socket pair; a scripted reply is queued on the
 * matching reference and one byte is written to the pair, so the descriptor turns readable. The
 * code under test then calls Process, which takes one reply and runs the callback. The call log,
 * open references, prepared answers and planned failures belong to the instance and are guarded by
 * its mutex, which is not held while a callback runs.
 */
#include "ScriptedDnsSd.h"

#include "dnssd_backend.h"

#include <cerrno>
#include <cstring>
#include <deque>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

// One callback's worth of arguments, filled by position in BrowseReply, ResolveReply and
// QueryReply, so the field order matters. The port is in host byte order.
struct ScriptedDnsSd::Reply {
    uint32_t flags = 0;
    uint32_t interfaceIndex = 0;
    dnssd_error error = DNSSD_OK;
    std::string name;
    std::string type;
    std::string domain;
    std::string hostTarget;
    uint16_t port = 0;
    std::vector<uint8_t> data; // TXT record or address bytes
};

// One open operation. Queue writes to fds[1] and the code under test watches fds[0]; the pair
// holds one unread byte per queued reply. processing and dead decide whether Process or Deallocate
// frees the object.
struct ScriptedDnsSd::Reference {
    dnssd_op base; // first: the layer reaches the back end through it
    ScriptedDnsSd *owner = nullptr;
    ScriptedDnsSd::Op op;
    std::string name;
    std::string type;
    std::string domain;
    dnssd_browse_reply browseReply = nullptr;
    dnssd_resolve_reply resolveReply = nullptr;
    dnssd_query_reply queryReply = nullptr;
    void *context = nullptr;
    int fds[2] = {-1, -1};
    std::deque<ScriptedDnsSd::Reply> replies;
    bool processing = false;
    bool dead = false;
};

namespace {
// The newest living instance. Each one remembers its predecessor, so nested instances must be
// destroyed in reverse order.
ScriptedDnsSd *g_self = nullptr;
} // namespace

// The back end's entry points; they reach the instance through g_self.
struct ScriptedDnsSdAccess {
    using Ref = ScriptedDnsSd::Reference;

    static const dnssd_backend *Backend();

    static Ref *Open(ScriptedDnsSd::Op op, uint32_t flags, uint32_t interfaceIndex, const char *name,
                     const char *type, const char *domain, dnssd_error *error)
    {
        ScriptedDnsSd &self = *g_self;
        std::lock_guard<std::mutex> guard(self.m_mutex);
        // Logged before the failure check, so a call that is made to fail still appears in Calls()
        // and Count().
        self.m_calls.push_back({op, flags, interfaceIndex, name ? name : "", type ? type : "", domain ? domain : ""});
        auto fail = self.m_failNext.find(op);
        // The counter drops on each call of this operation: with after = 2, two calls go through
        // (2, then 1) and the third finds 0 and fails. The entry is then erased, so the fourth
        // succeeds.
        if (fail != self.m_failNext.end() && fail->second.after-- == 0) {
            *error = fail->second.error;
            self.m_failNext.erase(fail);
            return nullptr;
        }
        auto *ref = new Ref;
        ref->base.backend = Backend();
        ref->owner = &self;
        ref->op = op;
        ref->name = name ? name : "";
        ref->type = type ? type : "";
        ref->domain = domain ? domain : "";
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ref->fds) != 0) {
            delete ref;
            *error = DNSSD_ERR_NO_MEMORY;
            return nullptr;
        }
        // Appended at the end; Find relies on this order to pick the newest reference.
        self.m_open.push_back(ref);
        *error = DNSSD_OK;
        return ref;
    }

    static dnssd_error Browse(dnssd_ref *out, uint32_t flags, uint32_t interfaceIndex, const char *type,
                              const char *domain, dnssd_browse_reply callback, void *context)
    {
        dnssd_error error;
        Ref *ref = Open(ScriptedDnsSd::Op::Browse, flags, interfaceIndex, "", type, domain, &error);
        if (!ref)
            return error;
        ref->browseReply = callback;
        ref->context = context;
        *out = &ref->base;
        return DNSSD_OK;
    }

    static dnssd_error Resolve(dnssd_ref *out, uint32_t flags, uint32_t interfaceIndex, const char *name,
                               const char *type, const char *domain, dnssd_resolve_reply callback, void *context)
    {
        dnssd_error error;
        Ref *ref = Open(ScriptedDnsSd::Op::Resolve, flags, interfaceIndex, name, type, domain, &error);
        if (!ref)
            return error;
        ref->resolveReply = callback;
        ref->context = context;
        *out = &ref->base;
        ScriptedDnsSd &self = *g_self;
        std::unique_lock<std::mutex> guard(self.m_mutex);
        // A prepared answer is only queued here. The callback runs when the caller processes the
        // reference, never from inside Resolve.
        auto answer = self.m_answers.find(name);
        if (answer != self.m_answers.end()) {
            ScriptedDnsSd::Reply reply;
            reply.interfaceIndex = answer->second.interfaceIndex;
            reply.name = name;
            reply.type = type;
            reply.domain = domain ? domain : "";
            reply.hostTarget = answer->second.hostTarget;
            reply.port = answer->second.port;
            reply.data = answer->second.txt;
            // Queue locks the same non-recursive mutex, so it has to be released first; the reply
            // already holds copies of everything it needs.
            guard.unlock();
            self.Queue(ref, std::move(reply));
        }
        return DNSSD_OK;
    }

    static dnssd_error QueryAddress(dnssd_ref *out, uint32_t flags, uint32_t interfaceIndex, const char *host,
                                    dnssd_query_reply callback, void *context)
    {
        dnssd_error error;
        Ref *ref = Open(ScriptedDnsSd::Op::QueryAddress, flags, interfaceIndex, host, "", "", &error);
        if (!ref)
            return error;
        ref->queryReply = callback;
        ref->context = context;
        *out = &ref->base;
        return DNSSD_OK;
    }

    static int SockFd(dnssd_ref ref) { return reinterpret_cast<Ref *>(ref)->fds[0]; }

    static void Free(Ref *ref)
    {
        close(ref->fds[0]);
        close(ref->fds[1]);
        delete ref;
    }

    // Delivers at most one reply per call. A reply that carries an error code still goes to the
    // callback, and the return value is DNSSD_OK all the same.
    static dnssd_error Process(dnssd_ref handle)
    {
        auto *ref = reinterpret_cast<Ref *>(handle);
        ScriptedDnsSd &self = *ref->owner;
        ScriptedDnsSd::Reply reply;
        {
            std::lock_guard<std::mutex> guard(self.m_mutex);
            if (ref->dead)
                return DNSSD_ERR_BAD_REFERENCE;
            // Hits whichever live reference is processed next, once. The queued reply and its byte
            // stay in place, so the descriptor remains readable and a later call delivers the
            // reply.
            if (self.m_failProcess != DNSSD_OK) {
                const dnssd_error error = self.m_failProcess;
                self.m_failProcess = DNSSD_OK;
                return error;
            }
            // Checked before the read, which would otherwise block with the mutex held.
            if (ref->replies.empty())
                return DNSSD_ERR_BAD_STATE; // a real library would block here
            // Takes exactly one byte for the one reply removed below, so the descriptor stays
            // readable just as long as replies remain.
            char token;
            while (read(ref->fds[0], &token, 1) < 0 && errno == EINTR) {
            }
            reply = std::move(ref->replies.front());
            ref->replies.pop_front();
            // From here until the flag is cleared, Deallocate leaves the object alone, because the
            // callback may release its own reference while this function still uses it.
            ref->processing = true;
        }
        // The resolve callback gets the port in network byte order: 80 (0x0050) reads as 0x5000 on
        // a little-endian machine.
        const uint16_t portNet = htons(reply.port);
        switch (ref->op) {
        case ScriptedDnsSd::Op::Browse:
            ref->browseReply(handle, reply.flags, reply.interfaceIndex, reply.error, reply.name.c_str(),
                             reply.type.c_str(), reply.domain.c_str(), ref->context);
            break;
        case ScriptedDnsSd::Op::Resolve: {
            char fullName[DNSSD_FULL_NAME_SIZE] = "";
            // A resolve callback receives a single full name, so the three parts are joined here.
            dnssd_construct_full_name(fullName, reply.name.c_str(), reply.type.c_str(), reply.domain.c_str());
            ref->resolveReply(handle, reply.flags, reply.interfaceIndex, reply.error, fullName,
                              reply.hostTarget.c_str(), portNet, uint16_t(reply.data.size()), reply.data.data(),
                              ref->context);
            break;
        }
        case ScriptedDnsSd::Op::QueryAddress:
            ref->queryReply(handle, reply.flags, reply.interfaceIndex, reply.error, reply.name.c_str(),
                            DNSSD_RR_TYPE_A, DNSSD_RR_CLASS_IN, uint16_t(reply.data.size()),
                            reply.data.empty() ? nullptr : reply.data.data(), 120, ref->context);
            break;
        default:
            break;
        }
        bool release = false;
        {
            std::lock_guard<std::mutex> guard(self.m_mutex);
            ref->processing = false;
            // Set if the reference was deallocated during the callback; freeing it was then left
            // to this function.
            release = ref->dead;
        }
        if (release)
            Free(ref);
        return DNSSD_OK;
    }

    // Takes the reference out of the open list at once, so no further reply can find it, but frees
    // it only when no callback is running on it. A repeated call from within that callback returns
    // early and is not logged.
    static void Deallocate(dnssd_ref handle)
    {
        auto *ref = reinterpret_cast<Ref *>(handle);
        ScriptedDnsSd &self = *ref->owner;
        bool release = false;
        {
            std::lock_guard<std::mutex> guard(self.m_mutex);
            if (ref->dead)
                return;
            ref->dead = true;
            self.m_calls.push_back({ScriptedDnsSd::Op::Deallocate, 0, 0, ref->name, ref->type, ref->domain});
            for (auto it = self.m_open.begin(); it != self.m_open.end(); ++it) {
                if (*it == ref) {
                    self.m_open.erase(it);
                    break;
                }
            }
            release = !ref->processing;
        }
        if (release)
            Free(ref);
    }

    // Only logs the request; record type, class and data are dropped.
    static void Reconfirm(uint32_t flags, uint32_t interfaceIndex, const char *fullName, uint16_t, uint16_t, uint16_t,
                          const void *)
    {
        ScriptedDnsSd &self = *g_self;
        std::lock_guard<std::mutex> guard(self.m_mutex);
        self.m_calls.push_back({ScriptedDnsSd::Op::Reconfirm, flags, interfaceIndex, fullName, "", ""});
    }
};

const dnssd_backend *ScriptedDnsSdAccess::Backend()
{
    // One table shared by all instances, with its entries in the order of the dnssd_backend
    // fields.
    static const dnssd_backend backend = {
        "scripted", Browse, Resolve, QueryAddress, SockFd, Process, Deallocate, Reconfirm,
    };
    return &backend;
}

ScriptedDnsSd::ScriptedDnsSd()
{
    // Both values must be saved before they are overwritten below.
    m_previous = g_self;
    m_previousBackend = dnssd_get_backend();
    g_self = this;
    dnssd_set_backend(ScriptedDnsSdAccess::Backend());
}

ScriptedDnsSd::~ScriptedDnsSd()
{
    g_self = m_previous;
    // A nested instance hands back the back end it found; the outermost one sets null.
    dnssd_set_backend(m_previous ? m_previousBackend : nullptr);
    // What the code under test left open is closed with the back end, so a
    // leak shows as a count in OpenReferences(), not as a crash later.
    for (Reference *ref : m_open)
        ScriptedDnsSdAccess::Free(ref);
}

// Lets the next `after` calls of op pass and fails the one after them; 0 fails the very next call.
// A second plan for the same operation replaces the first.
void ScriptedDnsSd::FailNext(Op op, dnssd_error error, int after)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_failNext[op] = Failure{error, after};
}

void ScriptedDnsSd::FailNextProcess(dnssd_error error)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_failProcess = error;
}

// The caller must hold m_mutex. A browse is matched by type alone, an address query by host name
// alone, and a resolve by name plus type, where an empty type matches any.
ScriptedDnsSd::Reference *ScriptedDnsSd::Find(Op op, const std::string &name, const std::string &type)
{
    // The newest matching reference: a resolve started again replaces the old one.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        Reference *ref = *it;
        if (ref->op != op)
            continue;
        if (op == Op::Browse && ref->type == type)
            return ref;
        if (op == Op::Resolve && ref->name == name && (type.empty() || ref->type == type))
            return ref;
        if (op == Op::QueryAddress && ref->name == name)
            return ref;
    }
    return nullptr;
}

// Takes m_mutex itself, so callers must not hold it. Reply and byte are added under one lock,
// which keeps Process from seeing one without the other.
bool ScriptedDnsSd::Queue(Reference *ref, Reply reply)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    ref->replies.push_back(std::move(reply));
    const char token = 1;
    return write(ref->fds[1], &token, 1) == 1;
}

// False when no open reference matches; the reply is then dropped, not kept for a later one.
bool ScriptedDnsSd::Deliver(Op op, const std::string &name, const std::string &type, Reply reply)
{
    Reference *ref;
    {
        // The scope ends before Queue, which takes the same mutex.
        std::lock_guard<std::mutex> guard(m_mutex);
        ref = Find(op, name, type);
        if (ref && op == Op::Resolve) {
            // A resolve answers in the type and domain it was asked with.
            reply.type = ref->type;
            reply.domain = ref->domain;
        }
    }
    return ref && Queue(ref, std::move(reply));
}

bool ScriptedDnsSd::BrowseReply(const std::string &type, uint32_t flags, uint32_t interfaceIndex,
                                dnssd_error error, const std::string &name, const std::string &domain)
{
    return Deliver(Op::Browse, name, type, Reply{flags, interfaceIndex, error, name, type, domain, {}, 0, {}});
}

bool ScriptedDnsSd::ResolveReply(const std::string &name, const std::string &type, uint32_t interfaceIndex,
                                 dnssd_error error, const std::string &hostTarget, uint16_t port,
                                 const std::vector<uint8_t> &txt)
{
    // Type and domain stay empty because Deliver fills them in from the reference.
    return Deliver(Op::Resolve, name, type, Reply{0, interfaceIndex, error, name, {}, {}, hostTarget, port, txt});
}

bool ScriptedDnsSd::QueryReply(const std::string &hostName, uint32_t interfaceIndex, dnssd_error error,
                               const std::vector<uint8_t> &rdata, uint32_t flags)
{
    return Deliver(Op::QueryAddress, hostName, "", Reply{flags, interfaceIndex, error, hostName, {}, {}, {}, 0, rdata});
}

// Applies to each later resolve of this name, whatever its type, until replaced by another answer.
// Resolves already open get nothing.
void ScriptedDnsSd::AnswerResolves(const std::string &name, uint32_t interfaceIndex, const std::string &hostTarget,
                                   uint16_t port, const std::vector<uint8_t> &txt)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_answers[name] = Answer{interfaceIndex, hostTarget, port, txt};
}

std::vector<ScriptedDnsSd::Call> ScriptedDnsSd::Calls() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_calls;
}

int ScriptedDnsSd::Count(Op op) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    int n = 0;
    for (const Call &call : m_calls)
        n += call.op == op ? 1 : 0;
    return n;
}

// A reference deallocated inside its own callback no longer counts, even before its memory is
// freed.
int ScriptedDnsSd::OpenReferences() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return int(m_open.size());
}

bool ScriptedDnsSd::ResolveOpen(const std::string &name) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const Reference *ref : m_open)
        if (ref->op == Op::Resolve && ref->name == name)
            return true;
    return false;
}

// Builds TXT record data, each entry preceded by its length byte: "a=1" becomes 03 61 3D 31. The
// length must fit in one byte, so longer entries are cut to 255 bytes; an empty entry gives a
// single zero byte.
std::vector<uint8_t> ScriptedDnsSd::Txt(std::initializer_list<std::string> entries)
{
    std::vector<uint8_t> txt;
    for (const std::string &entry : entries) {
        const size_t length = entry.size() > 255 ? 255 : entry.size();
        txt.push_back(uint8_t(length));
        txt.insert(txt.end(), entry.begin(), entry.begin() + long(length));
    }
    return txt;
}
