#include "CDanteController.h"

#include "CDanteBrowse.h"
#include "DanteLibraryLock.h"
#include "EVrdRet.h"
#include "conmon_platform.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {

const uint8_t kQueryDeviceId[8] = {0x02, 0, 0, 0, 0, 0, 0, 0};

void DoNothing(conmon_client *) {}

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

CDanteController::CDanteController(CDanteBrowse *browse, uint16_t servicePort)
    : m_browse(browse), m_servicePort(servicePort)
{
    Init();
}

CDanteController::~CDanteController()
{
    conmon_client_delete(m_client);
    delete m_box;
    if (m_env) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(m_env);
    }
}

int CDanteController::Init()
{
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        if (aud_env_setup(&m_env) != AUD_SUCCESS) {
            m_env = nullptr;
            return VRD_ERR_GENERAL;
        }
    }
    conmon_client_config *config = nullptr;
    if (conmon_client_config_new("VRD_DanteController", &config) != AUD_SUCCESS)
        return VRD_ERR_GENERAL;
    conmon_client_config_set_server_port(config, m_servicePort);
    aud_error e;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        e = conmon_client_new_config(m_env, config, &m_client);
    }
    conmon_client_config_delete(config);
    if (e != AUD_SUCCESS) {
        m_client = nullptr;
        return VRD_ERR_GENERAL;
    }
    m_box = new CDanteController *(this);
    conmon_client_set_context(m_client, m_box);
    conmon_client_set_networks_changed_callback(m_client, &DoNothing);
    m_connectDeadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    if (conmon_client_connect(m_client, &CDanteController::OnSendComplete, &m_connectId) != AUD_SUCCESS) {
        // The next query tries again.
        m_lost = true;
        return VRD_ERR_GENERAL;
    }
    return VRD_OK;
}

int CDanteController::Stop()
{
    m_stop = true;
    return VRD_OK;
}

void CDanteController::OnSendComplete(conmon_client *client, conmon_request_id id, aud_error result)
{
    auto **box = static_cast<CDanteController **>(conmon_client_get_context(client));
    if (!box || !*box)
        return;
    CDanteController *self = *box;
    // The connect completes here as well; only the query's own answer ends
    // its wait, so that a refused send is reported as such.
    if (id == self->m_connectId) {
        self->m_connectId = nullptr;
        if (result != AUD_SUCCESS)
            self->m_lost = true;
        return;
    }
    if (!self->m_pendingId || id != self->m_pendingId)
        return;
    self->m_pendingId = nullptr;
    // "Invalid State": a service that does not know this client (it
    // restarted); any other error is the device's.
    if (result == AUD_ERR_INVALIDSTATE)
        self->m_lost = true;
    self->m_sendResult = result == AUD_SUCCESS ? VRD_OK : VRD_ERR_DANTE_FAILED;
    self->m_waitingSend = false;
}

void CDanteController::ResetPending()
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_replyReceived = false;
    m_pendingKind = KindNone;
    m_pendingName.clear();
    m_pendingId = nullptr;
}

void CDanteController::CancelPendingRequest()
{
    if (m_pendingId)
        conmon_client_cancel_request(m_client, m_pendingId);
    m_pendingId = nullptr;
}

// Sleeps and processes the client until `done` is (untilTrue) set or
// cleared, a stop is asked (false) or the time is up (false).
bool CDanteController::Wait(const std::atomic<bool> &done, bool untilTrue, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done.load() != untilTrue) {
        if (m_stop || std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        if (conmon_client_process(m_client) != AUD_SUCCESS) {
            // The socket failed: the service is gone, nothing will answer.
            m_lost = true;
            return false;
        }
    }
    return true;
}

// Reads what came since the last query (the first Connect's answer among
// it); at most one datagram per request slot and the connect slot, more
// would be unasked-for events.
void CDanteController::ProcessWaiting()
{
    for (unsigned n = 0; n <= CONMON_CLIENT_NUM_SLOTS; ++n) {
        const aud_socket sock = conmon_client_get_socket(m_client);
        if (sock == AUD_SOCKET_INVALID)
            return;
        aud_socket_set set;
        aud_socket_set_clear(&set);
        aud_socket_set_add(&set, sock);
        const aud_timeval now = {0, 0};
        uint32_t ready = 0;
        aud_socket_set_wait(&set, &now, &ready);
        if (ready == 0)
            return;
        if (conmon_client_process(m_client) != AUD_SUCCESS) {
            m_lost = true;
            return;
        }
    }
}

bool CDanteController::EnsureConnected()
{
    ProcessWaiting();
    const conmon_client_state state = conmon_client_get_state(m_client);
    const auto now = ConmonRetry::Clock::now();
    if (!m_lost && state == CONMON_CLIENT_CONNECTED)
        return true;
    // The Connect sent at construction is answered during the first query.
    if (!m_lost && state == CONMON_CLIENT_CONNECTING && now < m_connectDeadline)
        return true;
    if (now < m_nextConnect)
        return false;
    conmon_client_disconnect(m_client);
    m_lost = false;
    m_nextConnect = now + m_retry.NextDelay();
    m_connectDeadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    if (conmon_client_connect(m_client, &CDanteController::OnSendComplete, &m_connectId) != AUD_SUCCESS) {
        m_lost = true;
        return false;
    }
    while (conmon_client_get_state(m_client) == CONMON_CLIENT_CONNECTING && !m_lost && !m_stop
           && ConmonRetry::Clock::now() < m_connectDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMs));
        if (conmon_client_process(m_client) != AUD_SUCCESS)
            m_lost = true;
    }
    if (conmon_client_get_state(m_client) != CONMON_CLIENT_CONNECTED) {
        m_lost = true;
        return false;
    }
    m_retry.Reset();
    m_nextConnect = now;
    return true;
}

// One query: the body of the kind goes to the named device through the
// service; the service's acknowledgement (or error status) is awaited for up
// to 3 s, then the listener's reply for up to 3 s more.
int CDanteController::Query(uint32_t kind, const std::string &name, int option)
{
    if (!m_env || !m_client || !m_box)
        return VRD_ERR_GENERAL;
    std::lock_guard<std::mutex> query(m_queryMutex);
    struct ResetOnExit
    {
        CDanteController *self;
        ~ResetOnExit() { self->ResetPending(); }
    } resetOnExit{this};
    if (m_stop)
        return VRD_ERR_GENERAL;
    ResetPending();
    if (kind >= KindNone || name.size() > MaxNameLength)
        return VRD_ERR_INVALID_ARG;
    uint8_t body[CONMON_PLATFORM_MAX_QUERY_SIZE];
    const size_t size = BuildQuery(kind, option, body, sizeof body);
    if (size == 0)
        return VRD_ERR_GENERAL;
    // Replies of this kind that came after their query ended are stale.
    {
        std::lock_guard<std::mutex> lock(m_statusMutex);
        m_statusReplies.remove_if([kind](const StatusReply &r) { return r.kind == kind; });
    }
    {
        std::lock_guard<std::mutex> lock(m_versionsMutex);
        m_versionsReplies.remove_if([kind](const VersionsReply &r) { return r.kind == kind; });
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        m_pendingName = name;
        m_pendingKind = kind;
    }
    m_sendResult = VRD_OK;
    if (!EnsureConnected())
        return m_stop ? VRD_ERR_GENERAL : VRD_ERR_DANTE_SEND;
    m_waitingSend = true;
    if (conmon_client_send_control_message(m_client, &CDanteController::OnSendComplete, &m_pendingId, name.c_str(),
                                           0xFFFF, "Platform", body, size, kQueryDeviceId)
        != AUD_SUCCESS) {
        m_pendingId = nullptr;
        m_waitingSend = false;
        return VRD_ERR_DANTE_SEND;
    }
    if (!Wait(m_waitingSend, false, AckTimeoutMs)) {
        // Nobody will answer this request: give its slot back. The service
        // always acknowledges, so its silence means it lost us.
        CancelPendingRequest();
        m_waitingSend = false;
        if (!m_stop)
            m_lost = true;
        return m_stop ? VRD_ERR_GENERAL : VRD_ERR_DANTE_TIMEOUT;
    }
    if (m_sendResult != VRD_OK)
        return m_sendResult;
    if (!Wait(m_replyReceived, true, ReplyTimeoutMs))
        return m_stop ? VRD_ERR_GENERAL : VRD_ERR_DANTE_TIMEOUT;
    return VRD_OK;
}

int CDanteController::QueryStatus(uint32_t kind, const std::string &name, StatusReply *out, int option)
{
    const int result = Query(kind, name, option);
    if (result != VRD_OK)
        return result;
    std::lock_guard<std::mutex> lock(m_statusMutex);
    bool taken = false;
    for (auto it = m_statusReplies.begin(); it != m_statusReplies.end();) {
        if (it->kind != kind) {
            ++it;
            continue;
        }
        if (!taken && out)
            *out = *it;
        taken = true;
        it = m_statusReplies.erase(it);
    }
    return taken ? VRD_OK : VRD_ERR_GENERAL;
}

int CDanteController::QueryVersions(const std::string &name, VersionsReply *out)
{
    const int result = Query(KindManfVersions, name);
    if (result != VRD_OK)
        return result;
    std::lock_guard<std::mutex> lock(m_versionsMutex);
    bool taken = false;
    for (auto it = m_versionsReplies.begin(); it != m_versionsReplies.end();) {
        if (it->kind != KindManfVersions) {
            ++it;
            continue;
        }
        if (!taken && out)
            *out = *it;
        taken = true;
        it = m_versionsReplies.erase(it);
    }
    return taken ? VRD_OK : VRD_ERR_GENERAL;
}

// ---- Getters ----

int CDanteController::GetDanteSampleRate(const std::string &name, int32_t *rate)
{
    if (!rate)
        return VRD_ERR_INVALID_ARG;
    if (!m_browse || !m_browse->CanQuerySampleRate(name)) {
        *rate = -1;
        return VRD_OK;
    }
    StatusReply r;
    const int result = QueryStatus(KindSampleRate, name, &r);
    if (result == VRD_OK)
        *rate = int32_t(r.values[1]);
    return result;
}

int CDanteController::GetDanteBitDepth(const std::string &name, int32_t *encoding)
{
    if (!encoding)
        return VRD_ERR_INVALID_ARG;
    if (!m_browse || !m_browse->CanQueryBitDepth(name)) {
        *encoding = -1;
        return VRD_OK;
    }
    StatusReply r;
    const int result = QueryStatus(KindEncoding, name, &r);
    if (result == VRD_OK)
        *encoding = int32_t(r.values[1]);
    return result;
}

int CDanteController::GetDantePullUpDown(const std::string &name, int32_t *pullUp)
{
    if (!pullUp)
        return VRD_ERR_INVALID_ARG;
    if (!m_browse || !m_browse->CanQueryPullUp(name)) {
        *pullUp = -1;
        return VRD_OK;
    }
    StatusReply r;
    const int result = QueryStatus(KindPullUp, name, &r);
    if (result == VRD_OK)
        *pullUp = int32_t(r.values[0]);
    return result;
}

int CDanteController::GetDanteMode(const std::string &name, int32_t *mode, int32_t *status0, int32_t *link0,
                                   int32_t *status1, int32_t *link1)
{
    if (!mode || !status0 || !link0 || !status1 || !link1)
        return VRD_ERR_INVALID_ARG;
    if (!m_browse || !m_browse->CanQueryInterfaceMode(name)) {
        *mode = *status0 = *link0 = *status1 = *link1 = -1;
        return VRD_OK;
    }
    StatusReply r;
    const int result = QueryStatus(KindInterfaceStatus, name, &r);
    if (result != VRD_OK)
        return result;
    const bool two = r.values[1] >= 2;
    *mode = int32_t(r.values[0] & 1u);
    *status0 = int32_t(r.values[2]);
    *link0 = int32_t(2 - (r.values[3] & 1u));
    *status1 = two ? int32_t(r.values[4]) : 0;
    *link1 = two ? int32_t(2 - (r.values[5] & 1u)) : 0;
    return VRD_OK;
}

int CDanteController::GetDanteMuteStatus(const std::string &name, bool *mute, bool *locked)
{
    if (!mute || !locked)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindClocking, name, &r);
    if (result != VRD_OK)
        return result;
    *mute = r.values[0] != 0;
    *locked = r.values[1] == 3 ? r.values[2] == 3 : r.values[1] == 2;
    return VRD_OK;
}

int CDanteController::GetDantePortStatus(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3,
                                         int32_t option)
{
    if (!w0 || !w1 || !w2 || !w3)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindIfStats, name, &r, option);
    if (result != VRD_OK)
        return result;
    *w0 = int32_t(r.values[2]);
    *w1 = int32_t(r.values[3]);
    *w2 = int32_t(r.values[4]);
    *w3 = int32_t(r.values[5]);
    return VRD_OK;
}

int CDanteController::GetDanteManufacturerName(const std::string &name, QString *first, QString *second)
{
    if (!first || !second)
        return VRD_ERR_INVALID_ARG;
    VersionsReply r;
    const int result = QueryVersions(name, &r);
    if (result != VRD_OK)
        return result;
    *first = QString::fromUtf8(r.first.c_str());
    *second = QString::fromUtf8(r.second.c_str());
    return VRD_OK;
}

int CDanteController::GetInterfaceMacs(const std::string &name, std::vector<Mac> *macs)
{
    if (!macs)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindInterfaceMacs, name, &r);
    if (result != VRD_OK)
        return result;
    // A zero MAC is no interface: the device's list takes only real ones.
    static const uint8_t zero[6] = {};
    const uint32_t count = r.values[1] < 2 ? r.values[1] : 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (std::memcmp(r.macs[i], zero, 6) == 0)
            continue;
        Mac mac;
        std::memcpy(mac.data(), r.macs[i], 6);
        macs->push_back(mac);
    }
    return VRD_OK;
}

int CDanteController::GetCapabilities(const std::string &name, uint32_t *bits)
{
    if (!bits)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindVersions, name, &r);
    if (result != VRD_OK)
        return result;
    const uint32_t word = r.values[0];
    *bits = ((word >> 3) & 1u) | (((word >> 4) & 1u) << 1) | (((word >> 9) & 1u) << 2) | (((word >> 13) & 1u) << 3);
    return VRD_OK;
}

// ---- For the status listener ----

bool CDanteController::OfferStatusReply(const std::string &name, uint32_t kind, uint32_t otherKind, StatusReply reply)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (m_pendingKind == KindNone || (m_pendingKind != kind && m_pendingKind != otherKind) || m_pendingName != name)
        return false;
    reply.kind = m_pendingKind;
    PushStatusReply(reply);
    m_replyReceived = true;
    return true;
}

bool CDanteController::OfferVersionsReply(const std::string &name, const VersionsReply &reply)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (m_pendingKind != reply.kind || m_pendingKind == KindNone || m_pendingName != name)
        return false;
    PushVersionsReply(reply);
    m_replyReceived = true;
    return true;
}

void CDanteController::PushStatusReply(const StatusReply &reply)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_statusReplies.push_back(reply);
}

void CDanteController::PushVersionsReply(const VersionsReply &reply)
{
    std::lock_guard<std::mutex> lock(m_versionsMutex);
    m_versionsReplies.push_back(reply);
}

size_t CDanteController::PendingStatusReplies()
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusReplies.size();
}
