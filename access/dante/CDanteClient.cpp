#include "CDanteClient.h"

#include "ConmonRetry.h"
#include "DanteLibraryLock.h"
#include "DebugLog.h"
#include "EVrdRet.h"

#include <chrono>
#include <thread>

namespace {

void IgnoreSubscriptions(conmon_client *, unsigned, conmon_subscription *const *) {}

CDanteClient *Owner(conmon_client *client) { return static_cast<CDanteClient *>(conmon_client_get_context(client)); }

// Waits up to timeoutMs for one of the set's sockets to be readable.
bool WaitReadable(const aud_socket_set &set, int timeoutMs)
{
    aud_socket_set ready = set;
    const aud_timeval timeout = {uint32_t(timeoutMs / 1000), uint32_t(timeoutMs % 1000) * 1000u};
    uint32_t count = 0;
    aud_socket_set_wait(&ready, &timeout, &count);
    return count > 0;
}

} // namespace

CDanteClient::CDanteClient(uint16_t servicePort) : m_servicePort(servicePort) {}

CDanteClient::~CDanteClient() { m_worker.Finish(); }

int CDanteClient::Start()
{
    m_worker.Start([this] { Thread(); });
    return VRD_OK;
}

int CDanteClient::Stop()
{
    m_worker.Stop();
    return VRD_OK;
}

void CDanteClient::Join() { m_worker.Join(); }

void CDanteClient::AddDevice(const std::string &name, uint32_t flag)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back({name, flag, false});
}

void CDanteClient::RemoveDevice(const std::string &name)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back({name, 0, true});
}

void CDanteClient::OnComplete(conmon_client *client, conmon_request_id id, aud_error result)
{
    CDanteClient *self = Owner(client);
    if (self && id == self->m_pending) {
        self->m_pending = nullptr;
        self->m_pendingResult = result;
    }
}

void CDanteClient::OnSocketsChanged(conmon_client *client)
{
    if (CDanteClient *self = Owner(client))
        self->m_socketsChanged = true;
}

bool CDanteClient::WaitForPending(conmon_client *client)
{
    const auto deadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    while (m_pending && !m_worker.StopRequested()) {
        if (ConmonRetry::Clock::now() >= deadline)
            return false;
        aud_socket_set set;
        aud_socket_set_clear(&set);
        if (conmon_client_get_sockets(client, &set) != AUD_SUCCESS)
            return false;
        if (WaitReadable(set, WaitSliceMs) && conmon_client_process(client) != AUD_SUCCESS)
            return false;
    }
    return !m_pending;
}

// ---- The devices and their subscriptions ----

void CDanteClient::TakeQueue()
{
    std::deque<Entry> taken;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        taken.swap(m_queue);
    }
    for (const Entry &e : taken) {
        if (e.removed)
            Depart(e.name);
        else if (e.flag == 0)
            Arrive(e.name);
    }
}

void CDanteClient::Arrive(const std::string &name)
{
    if (m_present.count(name))
        return;
    const uint64_t order = m_nextOrder++;
    // Back before its Unsubscribe went out: the subscription simply stays.
    if (m_leaving.erase(name)) {
        m_present[name] = {order, NameState::Subscribed};
        return;
    }
    m_present[name] = {order, NameState::Waiting};
    m_waiting[order] = name;
}

void CDanteClient::Depart(const std::string &name)
{
    const auto it = m_present.find(name);
    if (it == m_present.end())
        return;
    if (it->second.state == NameState::Subscribed)
        m_leaving.insert(name);
    m_waiting.erase(it->second.order);
    m_present.erase(it);
}

void CDanteClient::SetState(const std::string &name, NameState state)
{
    const auto it = m_present.find(name);
    if (it == m_present.end())
        return;
    it->second.state = state;
    if (state == NameState::Waiting)
        m_waiting[it->second.order] = name;
    else
        m_waiting.erase(it->second.order);
}

bool CDanteClient::Answered(conmon_client *client, aud_error sent)
{
    if (sent != AUD_SUCCESS) {
        m_pending = nullptr;
        return conmon_client_get_state(client) == CONMON_CLIENT_CONNECTED;
    }
    // Unanswered, or "Invalid State" from a service that does not know us:
    // lost. Other errors are the name's.
    return WaitForPending(client) && m_pendingResult != AUD_ERR_INVALIDSTATE;
}

bool CDanteClient::Subscribe(conmon_client *client, const std::string &name)
{
    const aud_error sent =
        conmon_client_subscribe(client, &CDanteClient::OnComplete, &m_pending, CONMON_CHANNEL_TYPE_KEEPALIVE,
                                name.c_str());
    if (sent == AUD_ERR_NOBUFS) {
        m_pending = nullptr;
        m_full = true;
        return true;
    }
    if (!Answered(client, sent))
        return false;
    if (sent == AUD_SUCCESS && m_pendingResult == AUD_SUCCESS) {
        SetState(name, NameState::Subscribed);
        return true;
    }
    if (sent == AUD_SUCCESS && m_pendingResult == AUD_ERR_MSGSIZE) {
        // The service holds more of ours than its answers can carry to us:
        // this one ends again and waits for room.
        m_full = true;
        return Unsubscribe(client, name);
    }
    SetState(name, NameState::Refused);
    return true;
}

bool CDanteClient::Unsubscribe(conmon_client *client, const std::string &name)
{
    return Answered(client, conmon_client_unsubscribe(client, &CDanteClient::OnComplete, &m_pending,
                                                      CONMON_CHANNEL_TYPE_KEEPALIVE, name.c_str()));
}

bool CDanteClient::Step(conmon_client *client)
{
    TakeQueue();
    while (!m_leaving.empty() && !m_worker.StopRequested()) {
        const std::string name = *m_leaving.begin();
        m_leaving.erase(m_leaving.begin());
        if (!Unsubscribe(client, name))
            return false;
        m_full = false;
    }
    while (!m_full && !m_waiting.empty() && !m_worker.StopRequested())
        if (!Subscribe(client, m_waiting.begin()->second))
            return false;
    ReportWaiting();
    return true;
}

// The devices the service does not keep in view are told of whenever their
// number changes, so that the line read last is the one that holds.
void CDanteClient::ReportWaiting()
{
    const size_t waiting = m_waiting.size();
    if (waiting == m_reportedWaiting)
        return;
    m_reportedWaiting = waiting;
    if (waiting == 0) {
        TESS_DEBUG("Dante devices waiting for a ConMon subscription: 0");
        return;
    }
    size_t held = 0;
    for (const auto &entry : m_present)
        held += entry.second.state == NameState::Subscribed;
    TESS_DEBUG("Dante devices waiting for a ConMon subscription: %zu (the client holds %zu, as many as it can)",
               waiting, held);
}

bool CDanteClient::Connect(conmon_client *client)
{
    m_socketsChanged = true;
    if (conmon_client_connect(client, &CDanteClient::OnComplete, &m_pending) != AUD_SUCCESS) {
        m_pending = nullptr;
        return false;
    }
    WaitForPending(client);
    return conmon_client_get_state(client) == CONMON_CLIENT_CONNECTED;
}

bool CDanteClient::Serve(conmon_client *client)
{
    // A new connection holds no subscription: every device present waits
    // for one again, the earliest first.
    TakeQueue();
    m_leaving.clear();
    m_full = false;
    m_waiting.clear();
    for (auto &entry : m_present) {
        entry.second.state = NameState::Waiting;
        m_waiting[entry.second.order] = entry.first;
    }
    bool healthy = false;
    auto keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
    aud_socket_set sockets;
    aud_socket_set_clear(&sockets);
    while (conmon_client_get_state(client) == CONMON_CLIENT_CONNECTED && !m_worker.StopRequested()) {
        if (!Step(client))
            return healthy;
        if (m_socketsChanged) {
            aud_socket_set_clear(&sockets);
            conmon_client_get_sockets(client, &sockets);
            m_socketsChanged = false;
        }
        bool readable = false;
        if (sockets.num_added > 0) {
            readable = WaitReadable(sockets, SelectTimeoutMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(SelectTimeoutMs));
        }
        if (readable && conmon_client_process_sockets(client, nullptr, nullptr) != AUD_SUCCESS)
            return healthy;
        if (ConmonRetry::Clock::now() >= keepaliveDue) {
            keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
            if (conmon_client_send_keepalive(client, &CDanteClient::OnComplete, &m_pending) != AUD_SUCCESS) {
                m_pending = nullptr;
                return healthy;
            }
            if (!WaitForPending(client) || m_pendingResult != AUD_SUCCESS)
                return healthy;
            healthy = true;
        }
    }
    return healthy;
}

void CDanteClient::Thread()
{
    aud_env *env = nullptr;
    conmon_client *client = nullptr;
    bool envSetUp = false;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        envSetUp = aud_env_setup(&env) == AUD_SUCCESS;
        conmon_client_config *config = nullptr;
        if (envSetUp && conmon_client_config_new("DanteClient", &config) == AUD_SUCCESS) {
            conmon_client_config_set_server_port(config, m_servicePort);
            if (conmon_client_new_config(env, config, &client) != AUD_SUCCESS)
                client = nullptr;
            conmon_client_config_delete(config);
        }
    }
    if (client) {
        conmon_client_set_context(client, this);
        conmon_client_set_sockets_changed_callback(client, &CDanteClient::OnSocketsChanged);
        conmon_client_set_subscriptions_changed_callback(client, &IgnoreSubscriptions);
    }
    // Connects, serves until the service is lost, and connects again after
    // the retry's pause, for as long as the thread runs. Only a connection
    // that proved itself starts the pause afresh: one lost again at the same
    // step (its answers unreadable, its subscriptions refused) backs off as
    // an unanswered Connect does, instead of flooding the service that
    // every Dante program on the PC shares.
    ConmonRetry retry;
    bool first = true;
    while (client && !m_worker.StopRequested()) {
        if (!first && !m_worker.Sleep(retry.NextDelay()))
            break;
        first = false;
        // Kept up while the service is away, so that the queue holds no
        // more than what came during one pause.
        TakeQueue();
        if (Connect(client) && Serve(client))
            retry.Reset();
        m_pending = nullptr;
        conmon_client_disconnect(client);
    }
    conmon_client_delete(client);
    if (envSetUp) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(env);
    }
}
