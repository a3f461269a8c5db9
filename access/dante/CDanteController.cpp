/*
 * Keeps one ConMon client connection and asks Dante devices for their settings and state over it.
 * Init starts the Connect without waiting for its answer; ProcessWaiting reads what arrives, and
 * OnSendComplete passes each completion to the connection or to the query table. CanSend decides
 * whether a request may go out and, when the connection is lost and the pause is over, has
 * Reconnect start a new one; m_lost, m_nextConnect and m_connectDeadline carry the state between
 * them. The getters send one query, wait for it and pick their values from the reply, some only if
 * the browse reports the capability.
 */
#include "CDanteController.h"

#include "CDanteBrowse.h"
#include "DanteLibraryLock.h"
#include "EVrdRet.h"
#include "conmon_platform.h"

#include <cstring>

namespace {

void DoNothing(conmon_client *) {}

} // namespace

CDanteController::CDanteController(CDanteBrowse *browse, uint16_t servicePort)
    : m_browse(browse), m_servicePort(servicePort)
{
    // The result is dropped here. A Connect that could not be sent leaves the client in place with
    // m_lost set, which CanSend later turns into a new attempt.
    Init();
}

CDanteController::~CDanteController()
{
    // The client goes first: its context is the box, which a completion would still read, and it
    // was created in the environment released last.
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
            // Null tells the destructor that there is no environment to release.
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
    // The config is needed only for the creation, so it is deleted before the result is looked at
    // and neither path leaks it.
    conmon_client_config_delete(config);
    if (e != AUD_SUCCESS) {
        m_client = nullptr;
        return VRD_ERR_GENERAL;
    }
    m_box = new CDanteController *(this);
    conmon_client_set_context(m_client, m_box);
    conmon_client_set_networks_changed_callback(m_client, &DoNothing);
    m_connectDeadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    // Only starts the Connect. Its request id lands in m_connectId, by which OnSendComplete later
    // tells this answer from those of the queries.
    if (conmon_client_connect(m_client, &CDanteController::OnSendComplete, &m_connectId) != AUD_SUCCESS) {
        // The next query tries again.
        m_lost = true;
        return VRD_ERR_GENERAL;
    }
    return VRD_OK;
}

int CDanteController::Stop()
{
    // Only raises the flag; it neither waits for running queries nor disconnects.
    m_stop = true;
    return VRD_OK;
}

// ---- The connection ----

void CDanteController::OnSendComplete(conmon_client *client, conmon_request_id id, aud_error result)
{
    auto **box = static_cast<CDanteController **>(conmon_client_get_context(client));
    if (!box || !*box)
        return;
    CDanteController *self = *box;
    if (id == self->m_connectId)
        self->ConnectComplete(result);
    else
        self->QueryComplete(id, result);
}

// Inside conmon_client_process, under the client mutex.
void CDanteController::ConnectComplete(aud_error result)
{
    // The id is spent: cleared, it can no longer claim a later completion for the Connect.
    m_connectId = nullptr;
    if (result != AUD_SUCCESS) {
        m_lost = true;
        return;
    }
    // A good connect: the next loss starts its pauses afresh.
    const auto now = Clock::now();
    m_lastAnswer = now;
    m_retry.Reset();
    // Lifts the pause Reconnect had set ahead, so that losing this good connection allows a new
    // attempt at once.
    m_nextConnect = now;
}

// Reads what came (the Connect's answer and the acknowledgements among
// it). A pass reads at most as many datagrams as requests can wait, and
// the Connect's: more would be unasked-for events.
void CDanteController::ProcessWaiting()
{
    for (unsigned n = 0; n <= CONMON_CLIENT_NUM_SLOTS; ++n) {
        const aud_socket sock = conmon_client_get_socket(m_client);
        if (sock == AUD_SOCKET_INVALID)
            return;
        aud_socket_set set;
        aud_socket_set_clear(&set);
        aud_socket_set_add(&set, sock);
        // A zero timeout makes this a poll: the pass ends as soon as nothing is left to read,
        // without blocking the caller.
        const aud_timeval now = {0, 0};
        uint32_t ready = 0;
        aud_socket_set_wait(&set, &now, &ready);
        if (ready == 0)
            return;
        if (conmon_client_process(m_client) != AUD_SUCCESS) {
            // The socket failed: the service is gone, nothing will answer.
            m_lost = true;
            return;
        }
    }
}

// True only on a connection that is up and not marked lost. On false, *wait is set to true while a
// Connect is under way. During the pause between attempts *wait is not written, so the caller must
// set it beforehand.
bool CDanteController::CanSend(bool *wait)
{
    const conmon_client_state state = conmon_client_get_state(m_client);
    const auto now = Clock::now();
    if (!m_lost && state == CONMON_CLIENT_CONNECTED)
        return true;
    if (!m_lost && state == CONMON_CLIENT_CONNECTING) {
        if (now < m_connectDeadline) {
            *wait = true;
            return false;
        }
        m_lost = true;   // no answer, or one that did not parse
    }
    // Still pausing after the last attempt: nothing is sent and no Connect is started.
    if (now < m_nextConnect)
        return false;
    Reconnect(now);
    *wait = !m_lost;
    return false;
}

void CDanteController::Reconnect(Clock::time_point now)
{
    {
        // The requests still waiting for their acknowledgement go with the
        // connection.
        std::lock_guard<std::mutex> lock(m_tableMutex);
        // The table lock covers this step alone and is released before the library is called.
        FinishAll(Pending::Sent, VRD_ERR_DANTE_SEND);
    }
    conmon_client_disconnect(m_client);
    m_connectId = nullptr;
    // Cleared after the disconnect, so that a failed completion delivered during it cannot mark
    // the new attempt as lost.
    m_lost = false;
    // The pause is set before the outcome is known, so a failed attempt already has its wait;
    // ConnectComplete takes it back on success.
    m_nextConnect = now + m_retry.NextDelay();
    m_connectDeadline = now + std::chrono::milliseconds(ConmonRetry::AnswerTimeoutMs);
    if (conmon_client_connect(m_client, &CDanteController::OnSendComplete, &m_connectId) != AUD_SUCCESS)
        m_lost = true;
}

// One query, waited for: the body of the kind goes to the named device
// through the service; the service's acknowledgement (or error status) is
// awaited for up to 3 s, then the device's answer for up to 3 s more.
int CDanteController::Query(uint32_t kind, const std::string &name, int option)
{
    return Await(Begin(kind, name, option), nullptr, nullptr);
}

// The reply is gathered in a local and copied only on VRD_OK, so a failed query leaves *out as it
// was. A null out just drops the reply.
int CDanteController::QueryStatus(uint32_t kind, const std::string &name, StatusReply *out, int option)
{
    StatusReply reply;
    const int result = Await(Begin(kind, name, option), &reply, nullptr);
    if (result == VRD_OK && out)
        *out = reply;
    return result;
}

int CDanteController::QueryVersions(const std::string &name, VersionsReply *out)
{
    VersionsReply reply;
    const int result = Await(Begin(KindManfVersions, name), nullptr, &reply);
    if (result == VRD_OK && out)
        *out = reply;
    return result;
}

// ---- Getters ----

int CDanteController::GetDanteSampleRate(const std::string &name, int32_t *rate)
{
    if (!rate)
        return VRD_ERR_INVALID_ARG;
    // Without a browse or the capability bit no query is sent: the caller gets VRD_OK with -1, so
    // the result code alone does not show that a rate was read. The bit depth, pull-up and mode
    // getters do the same.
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
    // The value is the reply's first word here, where sample rate and encoding take the second.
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
    // The second interface's words count only if values[1] is at least 2. A link word with bit 0
    // set gives 1, a clear one 2. Values 1, 2, 7, 1, 7, 0 give mode 1, status0 7, link0 1, status1
    // 7, link1 2; with values[1] at 1, status1 and link1 are 0, unlike the -1 of a device that
    // cannot be asked.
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
    // Asked without a capability check. For locked, values[1] of 3 leaves the decision to
    // values[2], which must be 3 too; otherwise values[1] must be 2. So 3 and 3 give true, 3 and 2
    // false, 2 with anything true, 1 and 3 false.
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
    // The option travels with the request; the outputs are words 2 to 5 of the reply, and the
    // first two are not handed on.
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

// Found MACs are appended: what the vector already holds stays, and a failed query adds nothing.
int CDanteController::GetInterfaceMacs(const std::string &name, std::vector<Mac> *macs)
{
    if (!macs)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindInterfaceMacs, name, &r);
    if (result == VRD_OK)
        InterfaceMacsOf(r, macs);
    return result;
}

int CDanteController::GetCapabilities(const std::string &name, uint32_t *bits)
{
    if (!bits)
        return VRD_ERR_INVALID_ARG;
    StatusReply r;
    const int result = QueryStatus(KindVersions, name, &r);
    if (result == VRD_OK)
        *bits = CapabilitiesOf(r);
    return result;
}

void CDanteController::InterfaceMacsOf(const StatusReply &reply, std::vector<Mac> *macs)
{
    // A zero MAC is no interface: the device's list takes only real ones.
    static const uint8_t zero[6] = {};
    // The count comes from the device, so it is capped at 2 before it indexes the reply: a count
    // of 5 reads two MACs.
    const uint32_t count = reply.values[1] < 2 ? reply.values[1] : 2;
    for (uint32_t i = 0; i < count; ++i) {
        // Skipping closes the gap: if the first MAC is zero and the second is not, the second
        // becomes the first one added.
        if (std::memcmp(reply.macs[i], zero, 6) == 0)
            continue;
        Mac mac;
        std::memcpy(mac.data(), reply.macs[i], 6);
        macs->push_back(mac);
    }
}

uint32_t CDanteController::CapabilitiesOf(const StatusReply &reply)
{
    const uint32_t word = reply.values[0];
    // Packs bits 3, 4, 9 and 13 of the word into bits 0 to 3, the order in which CDanteBrowse
    // numbers sample rate, bit depth, pull-up and interface mode. A word of 0x2008 has bits 3 and
    // 13 set and gives 1 + 8 = 9: sample rate and interface mode can be asked, the other two not.
    return ((word >> 3) & 1u) | (((word >> 4) & 1u) << 1) | (((word >> 9) & 1u) << 2) | (((word >> 13) & 1u) << 3);
}
