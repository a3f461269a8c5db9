#include "CDanteClient.h"

#include "ConmonRetry.h"
#include "DanteLibraryLock.h"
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
    m_queue.push_back({name, flag});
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

bool CDanteClient::Subscribe(conmon_client *client, const std::string &name)
{
    if (conmon_client_subscribe(client, &CDanteClient::OnComplete, &m_pending, CONMON_CHANNEL_TYPE_KEEPALIVE,
                                name.c_str())
        != AUD_SUCCESS) {
        m_pending = nullptr;
        return conmon_client_get_state(client) == CONMON_CLIENT_CONNECTED;
    }
    // Unanswered, or "Invalid State" from a service that does not know us:
    // lost. Other errors are the name's.
    return WaitForPending(client) && m_pendingResult != AUD_ERR_INVALIDSTATE;
}

bool CDanteClient::ServeQueue(conmon_client *client)
{
    Entry entry;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return true;
        entry = m_queue.front();
        m_queue.pop_front();
    }
    if (entry.flag != 0 || !m_subscribed.insert(entry.name).second)
        return true;
    return Subscribe(client, entry.name);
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

void CDanteClient::Serve(conmon_client *client)
{
    // A restarted service has forgotten the subscriptions: all again.
    const std::set<std::string> known = m_subscribed;
    for (const std::string &name : known)
        if (m_worker.StopRequested() || !Subscribe(client, name))
            return;
    auto keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
    aud_socket_set sockets;
    aud_socket_set_clear(&sockets);
    while (conmon_client_get_state(client) == CONMON_CLIENT_CONNECTED && !m_worker.StopRequested()) {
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
            return;
        if (ConmonRetry::Clock::now() >= keepaliveDue) {
            keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
            if (conmon_client_send_keepalive(client, &CDanteClient::OnComplete, &m_pending) != AUD_SUCCESS) {
                m_pending = nullptr;
                return;
            }
            if (!WaitForPending(client) || m_pendingResult != AUD_SUCCESS)
                return;
        }
        if (!ServeQueue(client))
            return;
    }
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
    // the retry's pause, for as long as the thread runs.
    ConmonRetry retry;
    bool first = true;
    while (client && !m_worker.StopRequested()) {
        if (!first && !m_worker.Sleep(retry.NextDelay()))
            break;
        first = false;
        if (Connect(client)) {
            retry.Reset();
            Serve(client);
        }
        m_pending = nullptr;
        conmon_client_disconnect(client);
    }
    conmon_client_delete(client);
    if (envSetUp) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(env);
    }
}
