// The query client's table of queries: starting, sending, acknowledging,
// answering, timing out and taking them, and the connection they go over.
#include "CDanteController.h"

#include "EVrdRet.h"
#include "conmon_platform.h"

#include <thread>

namespace {

const uint8_t kQueryDeviceId[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};

// The query body of a kind into body; its size, 0 for a kind without one.
size_t BuildQuery(uint32_t kind, int option, uint8_t *body, size_t capacity)
{
    aud_error e = AUD_ERR_INVALIDPARAMETER;
    switch (kind) {
    case CDanteController::KindInterfaceMacs:
    case CDanteController::KindInterfaceStatus: e = conmon_platform_init_interface_query(body, capacity); break;
    case CDanteController::KindSampleRate: e = conmon_platform_init_srate_query(body, capacity); break;
    case CDanteController::KindEncoding: e = conmon_platform_init_encoding_query(body, capacity); break;
    case CDanteController::KindIfStats:
        e = conmon_platform_init_ifstats_query(body, capacity);
        if (e == AUD_SUCCESS && option == 1)
            e = conmon_platform_ifstats_query_set_options(body, capacity, true);
        break;
    case CDanteController::KindClocking: e = conmon_platform_init_clocking_query(body, capacity); break;
    case CDanteController::KindManfVersions:
        e = conmon_platform_init_query(body, capacity, CONMON_PLATFORM_MANF_VERSIONS_QUERY,
                                       CONMON_PLATFORM_GENERIC_QUERY_PARAMETER);
        break;
    case CDanteController::KindPullUp: e = conmon_platform_init_srate_pullup_query(body, capacity); break;
    case CDanteController::KindVersions:
        e = conmon_platform_init_query(body, capacity, CONMON_PLATFORM_VERSIONS_QUERY,
                                       CONMON_PLATFORM_GENERIC_QUERY_PARAMETER);
        break;
    default: break;
    }
    return e == AUD_SUCCESS ? conmon_platform_query_size(body) : 0;
}

} // namespace

// ---- Starting, waiting, taking ----

CDanteController::Pending &CDanteController::NewQuery()
{
    Ticket ticket = ++m_lastTicket;
    while (ticket == 0 || m_queries.count(ticket))
        ticket = ++m_lastTicket;
    Pending &query = m_queries[ticket];
    query.ticket = ticket;
    return query;
}

CDanteController::Ticket CDanteController::Refused(int result)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    Pending &query = NewQuery();
    query.state = Pending::Ended;
    query.result = result;
    return query.ticket;
}

CDanteController::Ticket CDanteController::Begin(uint32_t kind, const std::string &name, int option)
{
    if (!m_env || !m_client || !m_box || m_stop)
        return Refused(VRD_ERR_GENERAL);
    if (kind >= KindNone || name.size() > MaxNameLength)
        return Refused(VRD_ERR_INVALID_ARG);
    uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
    const size_t size = BuildQuery(kind, option, body, sizeof body);
    if (size == 0)
        return Refused(VRD_ERR_GENERAL);
    std::lock_guard<std::mutex> handOver(m_handOverMutex);
    std::lock_guard<std::mutex> lock(m_tableMutex);
    Pending &query = NewQuery();
    query.name = name;
    query.kind = kind;
    query.body.assign(body, body + size);
    // Known by its device from now on: the listener may hand over the
    // answer before this thread has read the acknowledgement.
    m_running.emplace(name, query.ticket);
    m_unsent.push_back(query.ticket);
    return query.ticket;
}

bool CDanteController::Take(Ticket ticket, int *result, StatusReply *status, VersionsReply *versions)
{
    std::lock_guard<std::mutex> handOver(m_handOverMutex);
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const auto it = m_queries.find(ticket);
    if (it == m_queries.end()) {
        if (result)
            *result = VRD_ERR_GENERAL;
        return true;
    }
    Pending &query = it->second;
    // The answer's time is up whether or not anyone processed the client.
    if (query.state == Pending::Acked && Clock::now() >= query.deadline)
        Finish(query, VRD_ERR_DANTE_TIMEOUT);
    if (query.state != Pending::Ended)
        return false;
    int r = query.result;
    // A success carries its answer; without one the query found nothing.
    if (r == VRD_OK && !query.answered)
        r = VRD_ERR_GENERAL;
    if (result)
        *result = r;
    if (r == VRD_OK) {
        if (status)
            *status = query.status;
        if (versions)
            *versions = query.versions;
    }
    Forget(query);
    m_queries.erase(it);
    return true;
}

void CDanteController::Cancel(Ticket ticket)
{
    std::lock_guard<std::mutex> client(m_clientMutex);
    std::lock_guard<std::mutex> handOver(m_handOverMutex);
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const auto it = m_queries.find(ticket);
    if (it == m_queries.end())
        return;
    Pending &query = it->second;
    // Its request slot goes back to the client.
    if (query.state == Pending::Sent && query.request) {
        conmon_client_cancel_request(m_client, query.request);
        m_byRequest.erase(query.request);
        query.request = nullptr;
    }
    Finish(query, VRD_ERR_GENERAL);
    Forget(query);
    m_queries.erase(it);
}

int CDanteController::Await(Ticket ticket, StatusReply *status, VersionsReply *versions)
{
    for (;;) {
        Process();
        int result = VRD_ERR_GENERAL;
        if (Take(ticket, &result, status, versions))
            return result;
        if (m_stop) {
            Cancel(ticket);
            return VRD_ERR_GENERAL;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
    }
}

// Under the table mutex. An ended query takes no answer any more, so one
// that comes now is an unsolicited one.
void CDanteController::Finish(Pending &query, int result)
{
    if (query.state == Pending::Ended)
        return;
    query.state = Pending::Ended;
    query.result = result;
    if (query.request) {
        m_byRequest.erase(query.request);
        query.request = nullptr;
    }
}

// Under the hand-over and table mutexes: the query leaves the index by name.
void CDanteController::Forget(const Pending &query)
{
    const auto range = m_running.equal_range(query.name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == query.ticket) {
            m_running.erase(it);
            return;
        }
    }
}

void CDanteController::FinishAll(Pending::State state, int result)
{
    for (auto &entry : m_queries)
        if (entry.second.state == state)
            Finish(entry.second, result);
}

bool CDanteController::HasUnsent()
{
    while (!m_unsent.empty()) {
        const auto it = m_queries.find(m_unsent.front());
        if (it != m_queries.end() && it->second.state == Pending::Unsent)
            return true;
        m_unsent.pop_front();
    }
    return false;
}

// ---- Driving the client ----

void CDanteController::Process()
{
    std::unique_lock<std::mutex> client(m_clientMutex, std::try_to_lock);
    if (client.owns_lock())
        ProcessLocked();
}

void CDanteController::ProcessLocked()
{
    if (m_stop) {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        for (auto &entry : m_queries) {
            Pending &query = entry.second;
            if (query.state == Pending::Sent && query.request)
                conmon_client_cancel_request(m_client, query.request);
            Finish(query, VRD_ERR_GENERAL);
        }
        m_unsent.clear();
        return;
    }
    ProcessWaiting();
    ExpireQueries(Clock::now());
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        if (!HasUnsent())
            return;
    }
    bool wait = false;
    if (CanSend(&wait)) {
        SendUnsent();
    } else if (!wait) {
        // No service to ask: the callers learn it at once.
        std::lock_guard<std::mutex> lock(m_tableMutex);
        FinishAll(Pending::Unsent, VRD_ERR_DANTE_SEND);
        m_unsent.clear();
    }
}

void CDanteController::ExpireQueries(Clock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (auto &entry : m_queries) {
        Pending &query = entry.second;
        if (query.state == Pending::Acked && now >= query.deadline) {
            Finish(query, VRD_ERR_DANTE_TIMEOUT);
        } else if (query.state == Pending::Sent && now >= query.deadline) {
            // Nobody will answer this request: its slot goes back. The
            // service acknowledges every request at once, so when it has
            // answered nothing since, it has lost us.
            conmon_client_cancel_request(m_client, query.request);
            if (m_lastAnswer < query.sentAt)
                m_lost = true;
            Finish(query, VRD_ERR_DANTE_TIMEOUT);
        }
    }
}

// As many as the client has request slots for; the others wait for the
// acknowledgements of these.
void CDanteController::SendUnsent()
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    while (HasUnsent() && conmon_client_get_requests_in_use(m_client) < CONMON_CLIENT_NUM_SLOTS) {
        Pending &query = m_queries.at(m_unsent.front());
        m_unsent.pop_front();
        conmon_request_id id = nullptr;
        if (conmon_client_send_control_message(m_client, &CDanteController::OnSendComplete, &id, query.name.c_str(),
                                               0xFFFF, "Platform", query.body.data(), query.body.size(),
                                               kQueryDeviceId)
            != AUD_SUCCESS) {
            Finish(query, VRD_ERR_DANTE_SEND);
            continue;
        }
        query.state = Pending::Sent;
        query.request = id;
        query.sentAt = Clock::now();
        query.deadline = query.sentAt + std::chrono::milliseconds(AckTimeoutMs);
        m_byRequest[id] = query.ticket;
    }
}

// Inside conmon_client_process, under the client mutex.
void CDanteController::QueryComplete(conmon_request_id id, aud_error result)
{
    const auto now = Clock::now();
    m_lastAnswer = now;
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const auto known = m_byRequest.find(id);
    if (known == m_byRequest.end())
        return;
    Pending &query = m_queries.at(known->second);
    m_byRequest.erase(known);
    query.request = nullptr;
    // "Invalid State": a service that does not know this client (it
    // restarted); any other error is the device's.
    if (result == AUD_ERR_INVALIDSTATE)
        m_lost = true;
    if (result != AUD_SUCCESS) {
        Finish(query, VRD_ERR_DANTE_FAILED);
    } else if (query.answered) {
        Finish(query, VRD_OK);
    } else {
        query.state = Pending::Acked;
        query.deadline = now + std::chrono::milliseconds(ReplyTimeoutMs);
    }
}

// ---- For the status listener ----

bool CDanteController::Answer(const std::string &name, const std::function<bool(const Pending &)> &answers,
                              const std::function<void(Pending &)> &store)
{
    std::lock_guard<std::mutex> handOver(m_handOverMutex);
    std::lock_guard<std::mutex> lock(m_tableMutex);
    const auto now = Clock::now();
    std::vector<Pending *> answered;
    const auto range = m_running.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        Pending &query = m_queries.at(it->second);
        // A query whose time is up takes nothing, though nobody has ended
        // it yet.
        if (query.state == Pending::Ended || !answers(query)
            || (query.state == Pending::Acked && now >= query.deadline))
            continue;
        store(query);
        query.answered = true;
        answered.push_back(&query);
    }
    // Acknowledged already: done. Otherwise the acknowledgement ends it.
    for (Pending *query : answered)
        if (query->state == Pending::Acked)
            Finish(*query, VRD_OK);
    return !answered.empty();
}

bool CDanteController::OfferStatusReply(const std::string &name, uint32_t kind, uint32_t otherKind, StatusReply reply)
{
    return Answer(
        name, [&](const Pending &query) { return query.kind == kind || query.kind == otherKind; },
        [&](Pending &query) {
            query.status = reply;
            query.status.kind = query.kind;
        });
}

bool CDanteController::OfferVersionsReply(const std::string &name, const VersionsReply &reply)
{
    return Answer(
        name, [&](const Pending &query) { return query.kind == reply.kind; },
        [&](Pending &query) { query.versions = reply; });
}

size_t CDanteController::PendingStatusReplies()
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    size_t n = 0;
    for (const auto &entry : m_queries)
        n += entry.second.answered;
    return n;
}

unsigned CDanteController::RequestsInUse()
{
    std::lock_guard<std::mutex> client(m_clientMutex);
    return conmon_client_get_requests_in_use(m_client);
}

size_t CDanteController::HeldQueries()
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_queries.size();
}

size_t CDanteController::AcknowledgedQueries()
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    size_t n = 0;
    for (const auto &entry : m_queries)
        n += entry.second.state == Pending::Acked;
    return n;
}
