/*
 * Runs one thread that keeps a ConMon client connected and turns incoming platform status messages
 * into query replies, event records or routing requests. Thread drives everything: it connects,
 * sends keepalives, waits on the socket and lets the library call OnConnect, OnKeepalive and
 * OnMessage. These share the thread's Context, where setting lost is the one way to ask for a
 * reconnect. OnMessage resolves the sender's name through the browse and passes the body to
 * HandleStatus, which offers it to the query client first and makes an event only if no pending
 * query took it.
 */
#include "CDantePlatformListener.h"

#include "CDanteBrowse.h"
#include "CDanteController.h"
#include "CDanteManager.h"
#include "ConmonRetry.h"
#include "DanteLibraryLock.h"
#include "EventCode.h"
#include "EVrdRet.h"
#include "conmon_message.h"
#include "conmon_platform.h"

#include <chrono>
#include <cstring>

namespace {

// Fills the callback slots for changes this listener does not act on.
void DoNothing(conmon_client *) {}
void IgnoreSubscriptions(conmon_client *, unsigned, conmon_subscription *const *) {}

// The registrations: (status, 0), (broadcast, 0), (local, 0), (status, 1),
// (broadcast, 1).
const struct
{
    conmon_channel_type type;
    uint16_t index;
} kRegistrations[] = {{CONMON_CHANNEL_TYPE_STATUS, 0},
                      {CONMON_CHANNEL_TYPE_BROADCAST, 0},
                      {CONMON_CHANNEL_TYPE_LOCAL, 0},
                      {CONMON_CHANNEL_TYPE_STATUS, 1},
                      {CONMON_CHANNEL_TYPE_BROADCAST, 1}};

using Values = uint32_t[9];

void ReadClocking(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_clocking_status_get_mute(body, size);
    v[1] = conmon_platform_status_get_u16_8(body, size);
    v[2] = conmon_platform_clocking_status_get_u16_10(body, size);
}

void ReadSampleRate(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_srate_status_get_num_rates(body, size);
    v[1] = conmon_platform_status_get_u32_12(body, size);
    v[2] = conmon_platform_status_get_u32_16(body, size);
}

void ReadEncoding(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_encoding_status_get_num_encodings(body, size);
    // Only the low 16 bits of these two words are kept: 0x00010018 is stored as 24.
    v[1] = conmon_platform_status_get_u32_12(body, size) & 0xFFFFu;
    v[2] = conmon_platform_status_get_u32_16(body, size) & 0xFFFFu;
}

void ReadPullUp(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_status_get_u32_12(body, size);
    v[1] = conmon_platform_status_get_u32_16(body, size);
}

// Slots 0 and 1 hold the same counter for interface 0 and interface 1, while slots 2 to 5 describe
// interface 0 alone. An interface without an entry leaves its slots as they were.
void ReadIfStats(const uint8_t *body, size_t size, Values &v)
{
    if (const uint8_t *e0 = conmon_platform_ifstats_status_get_entry(body, size, 0, 0)) {
        v[0] = conmon_platform_ifstats_get_u32_20(e0);
        v[2] = conmon_platform_get_u32_0(e0);
        v[3] = conmon_platform_ifstats_get_u32_8(e0);
        v[4] = conmon_platform_ifstats_get_u32_4(e0);
        v[5] = conmon_platform_ifstats_get_u32_12(e0);
    }
    if (const uint8_t *e1 = conmon_platform_ifstats_status_get_entry(body, size, 1, 0))
        v[1] = conmon_platform_ifstats_get_u32_20(e1);
}

void ReadVersions(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_versions_status_get_capabilities(body, size);
}

// The lowest byte the mute flag, the second the locked flag.
int32_t ClockingWord(const Values &v)
{
    // The second word decides the lock unless it is 3, when the third word decides instead. Values
    // {1, 3, 3} give 0x101 (muted and locked), {1, 3, 2} give 0x001 and {0, 2, 0} give 0x100.
    const bool locked = v[1] == 3 ? v[2] == 3 : v[1] == 2;
    return int32_t((v[0] != 0 ? 1u : 0u) | (locked ? 0x100u : 0u));
}
int32_t SecondWord(const Values &v) { return int32_t(v[1]); }
int32_t FirstWord(const Values &v) { return int32_t(v[0]); }

// The statuses whose body reads into one status reply: the reply to a
// pending query of the row's kind, otherwise an unsolicited change whose
// first payload word the row picks, or nothing for the reply-only rows.
const struct
{
    // Each type has one row only, since HandleStatus stops at the first match.
    uint16_t type;
    uint32_t kind;
    void (*read)(const uint8_t *, size_t, Values &);
    EEventCode eventCode;   // EventNone: a reply only
    // May be null only where eventCode is EventNone, because HandleStatus calls it for every other
    // row whose reply nobody took.
    int32_t (*eventWord)(const Values &);
} kValueStatuses[] = {
    {CONMON_PLATFORM_CLOCKING_STATUS, CDanteController::KindClocking, ReadClocking, EventDanteClocking, ClockingWord},
    {CONMON_PLATFORM_SRATE_STATUS, CDanteController::KindSampleRate, ReadSampleRate, EventDanteSampleRate, SecondWord},
    {CONMON_PLATFORM_ENC_STATUS, CDanteController::KindEncoding, ReadEncoding, EventDanteEncoding, SecondWord},
    {CONMON_PLATFORM_SRATE_PULLUP_STATUS, CDanteController::KindPullUp, ReadPullUp, EventDantePullUp, FirstWord},
    {CONMON_PLATFORM_IFSTATS_STATUS, CDanteController::KindIfStats, ReadIfStats, EventNone, nullptr},
    {CONMON_PLATFORM_VERSIONS_STATUS, CDanteController::KindVersions, ReadVersions, EventNone, nullptr},
};

} // namespace

// The thread's own record, the client's context.
struct CDantePlatformListener::Context
{
    // The callbacks are static and get back to the listener through this pointer.
    CDantePlatformListener *self = nullptr;
    // Must outlive client, which is created from it.
    aud_env *env = nullptr;
    conmon_client *client = nullptr;
    CDanteController *controller = nullptr;
    // Set by the callbacks when the service refused us, did not know us or
    // the socket failed: the loop connects again after the retry's pause.
    bool lost = false;
    // Gives the growing or repeated pause between connects; OnConnect resets it after a success.
    ConmonRetry retry;
    ConmonRetry::Clock::time_point connectDeadline;
    ConmonRetry::Clock::time_point keepaliveDue;
    // Has a meaning only while keepaliveId is set.
    ConmonRetry::Clock::time_point keepaliveDeadline;
    // The one keepalive still unanswered, or null when none is; OnKeepalive compares it with the
    // id it is given.
    conmon_request_id keepaliveId = nullptr;
};

CDantePlatformListener::CDantePlatformListener(CDanteManager &manager, uint16_t servicePort)
    : m_manager(manager), m_servicePort(servicePort)
{
}

CDantePlatformListener::~CDantePlatformListener() { m_worker.Finish(); }

int CDantePlatformListener::Start()
{
    // The thread body uses this object until it ends, so the listener must not go before the
    // thread is joined.
    m_worker.Start([this] { Thread(); });
    return VRD_OK;
}

int CDantePlatformListener::Stop()
{
    m_worker.Stop();
    return VRD_OK;
}

void CDantePlatformListener::Join() { m_worker.Join(); }

bool CDantePlatformListener::NewClient(Context &context)
{
    conmon_client_config *config = nullptr;
    if (conmon_client_config_new("VRD_DanteListener", &config) != AUD_SUCCESS)
        return false;
    conmon_client_config_set_server_port(config, m_servicePort);
    aud_error e;
    {
        // The library lock covers only the creation of the client, as it does the set-up and
        // release of the environment in Thread.
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        e = conmon_client_new_config(context.env, config, &context.client);
    }
    // The configuration is needed only for the creation, so it is deleted whether or not that
    // succeeded.
    conmon_client_config_delete(config);
    if (e != AUD_SUCCESS) {
        context.client = nullptr;
        return false;
    }
    // Set before Connect so that the callbacks find it. The pointer is to a local of Thread, which
    // stays valid because Thread deletes the client before it returns.
    conmon_client_set_context(context.client, &context);
    return true;
}

// Sends Connect; its answer (or its absence) decides what follows.
void CDantePlatformListener::Connect(Context &context)
{
    ++m_connectAttempts;
    // Forgets a keepalive of the previous connection. Otherwise KeepAlive would measure the new
    // connection against the old deadline and give it up at once.
    context.keepaliveId = nullptr;
    context.connectDeadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    if (conmon_client_connect(context.client, &CDantePlatformListener::OnConnect, nullptr) != AUD_SUCCESS)
        context.lost = true;
}

// The connected client's keepalive: due every KeepaliveMs, lost when its
// answer does not come in time.
void CDantePlatformListener::KeepAlive(Context &context)
{
    const auto now = ConmonRetry::Clock::now();
    if (context.keepaliveId) {
        // While an answer is outstanding no second keepalive is sent; only its deadline is
        // watched.
        if (now >= context.keepaliveDeadline)
            context.lost = true;
        return;
    }
    if (now < context.keepaliveDue)
        return;
    // The next one is counted from this sending and not from the answer, so a slow answer does not
    // stretch the interval.
    context.keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
    context.keepaliveDeadline = ConmonRetry::After(ConmonRetry::AnswerTimeoutMs);
    if (conmon_client_send_keepalive(context.client, &CDantePlatformListener::OnKeepalive, &context.keepaliveId)
        != AUD_SUCCESS) {
        context.keepaliveId = nullptr;
        context.lost = true;
    }
}

void CDantePlatformListener::Thread()
{
    Context context;
    context.self = this;
    context.controller = m_manager.GetDanteController();
    bool envSetUp;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        envSetUp = aud_env_setup(&context.env) == AUD_SUCCESS;
    }
    // Without an environment or a client the loop is skipped, and the thread goes straight to its
    // clean-up and ends.
    bool ok = envSetUp && NewClient(context);
    if (ok)
        Connect(context);
    while (ok && !m_worker.StopRequested()) {
        const conmon_client_state state = conmon_client_get_state(context.client);
        if (state == CONMON_CLIENT_CONNECTING && ConmonRetry::Clock::now() >= context.connectDeadline)
            context.lost = true;   // no answer, or one that did not parse
        if (state == CONMON_CLIENT_CONNECTED)
            KeepAlive(context);
        if (context.lost || state == CONMON_CLIENT_NO_CONNECTION) {
            // Cleared before the pause, so IsListening is false for the whole time until OnConnect
            // has registered again.
            m_listening = false;
            conmon_client_disconnect(context.client);
            // Must come before Connect, which sets the flag again when the request cannot even be
            // sent.
            context.lost = false;
            // Sleep returning false ends the loop, so a stop request does not have to sit out the
            // retry pause.
            if (!m_worker.Sleep(context.retry.NextDelay()))
                break;
            Connect(context);
            continue;
        }
        // Built anew on each pass, so it holds the socket of the current connection even after a
        // reconnect.
        aud_socket_set set;
        aud_socket_set_clear(&set);
        aud_socket_set_add(&set, conmon_client_get_socket(context.client));
        // 100000 microseconds, so the loop comes round at least about every 100 ms on a quiet
        // socket to look at the stop request, the connect deadline and the keepalive.
        const aud_timeval timeout = {0, SelectTimeoutUs};
        uint32_t ready = 0;
        aud_socket_set_wait(&set, &timeout, &ready);
        if (ready == 0)
            continue;
        // The context's fields have no lock: they rely on the library running the callbacks on
        // this thread.
        const aud_error e = conmon_client_process_sockets(context.client, &set, nullptr);
        // An interrupted call is no sign of a lost service, so it does not cause a reconnect.
        if (e != AUD_SUCCESS && e != AUD_ERR_INTERRUPTED)
            context.lost = true;   // the service's port is gone
    }
    m_listening = false;
    // The client goes before the environment it was created from.
    conmon_client_delete(context.client);
    if (envSetUp) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(context.env);
    }
}

void CDantePlatformListener::OnConnect(conmon_client *client, conmon_request_id, aud_error result)
{
    auto *context = static_cast<Context *>(conmon_client_get_context(client));
    if (!context)
        return;
    // The loop does the disconnect and the pause; the callback only leaves the mark.
    if (result != AUD_SUCCESS) {
        context->lost = true;
        return;
    }
    // Only a successful connect resets the pause, so repeated refusals keep following the retry's
    // own sequence.
    context->retry.Reset();
    // The first keepalive is due one interval from now. A due time left from an earlier connection
    // would make it go out at once.
    context->keepaliveDue = ConmonRetry::After(ConmonRetry::KeepaliveMs);
    conmon_client_set_networks_changed_callback(client, &DoNothing);
    conmon_client_set_dante_device_name_changed_callback(client, &DoNothing);
    conmon_client_set_dns_domain_name_changed_callback(client, &DoNothing);
    // Done on every successful connect, because the registrations belong to the connection that
    // was lost.
    for (const auto &r : kRegistrations)
        conmon_client_register_monitoring_messages(client, nullptr, nullptr, r.type, r.index,
                                                   &CDantePlatformListener::OnMessage);
    conmon_client_set_subscriptions_changed_callback(client, &IgnoreSubscriptions);
    // Set last, so that nobody sees IsListening true before the registrations have been requested.
    context->self->m_listening = true;
}

void CDantePlatformListener::OnKeepalive(conmon_client *client, conmon_request_id id, aud_error result)
{
    auto *context = static_cast<Context *>(conmon_client_get_context(client));
    // A late answer to a keepalive given up earlier has another id and must not clear the one now
    // outstanding.
    if (!context || id != context->keepaliveId)
        return;
    context->keepaliveId = nullptr;
    if (result != AUD_SUCCESS)
        context->lost = true;   // a service that no longer knows us
}

void CDantePlatformListener::OnMessage(conmon_client *client, conmon_channel_type, uint16_t, const uint8_t *message,
                                       const uint8_t *body)
{
    auto *context = static_cast<Context *>(conmon_client_get_context(client));
    if (!context || !message || !body)
        return;
    conmon_instance_id source;
    conmon_message_get_source(message, &source);
    CDanteBrowse *browse = context->self->m_manager.GetDanteBrowse();
    std::string sender;
    // The message carries only a device id, while the query client, the browse and the routing
    // monitor all go by name. A sender the browse cannot name is therefore dropped.
    if (!browse || browse->GetDeviceNameById(source.device_id, &sender) != VRD_OK)
        return;
    context->self->HandleStatus(sender, body, conmon_message_get_body_size(message));
}

void CDantePlatformListener::PushPerInterface(const std::string &sender, EventData record)
{
    CDanteBrowse *browse = m_manager.GetDanteBrowse();
    for (uint32_t index = 0; index < 2; ++index) {
        EventData copy = record;
        // Zeroed first, so that an interface for which the browse fills in nothing keeps a zero
        // MAC, which is what the queue drops.
        std::memset(copy.mac, 0, sizeof copy.mac);
        copy.interfaceIndex = index;
        if (browse)
            browse->GetInterfaceMac(sender, &copy, index);
        m_manager.PushEvent(copy);
    }
}

// Types in kValueStatuses are handled by their row, the others by the switch below. The return
// value of the offer decides between reply and event, so one message never becomes both.
void CDantePlatformListener::HandleStatus(const std::string &sender, const uint8_t *body, size_t size)
{
    CDanteController *controller = m_manager.GetDanteController();
    CDanteBrowse *browse = m_manager.GetDanteBrowse();
    const uint16_t type = conmon_platform_message_get_type(body, size);
    // Matched to the pending query and handed over in one step.
    auto reply = [&](uint32_t kind, uint32_t otherKind, const CDanteController::StatusReply &r) {
        return controller && controller->OfferStatusReply(sender, kind, otherKind, r);
    };
    for (const auto &row : kValueStatuses) {
        if (row.type != type)
            continue;
        CDanteController::StatusReply r;
        r.kind = row.kind;
        row.read(body, size, r.values);
        // The offer comes first: a status that answers a pending query must not be reported as a
        // change as well. Single-kind rows pass their kind twice, since the lambda takes two kinds
        // that the status may answer.
        if (!reply(row.kind, row.kind, r) && row.eventCode != EventNone) {
            EventData event{};
            event.code = row.eventCode;
            // For a sample rate status with 48000 at offset 12, ReadSampleRate puts it in slot 1
            // and SecondWord makes dante[0] 48000.
            event.dante[0] = row.eventWord(r.values);
            PushPerInterface(sender, event);
        }
        return;
    }
    switch (type) {
    case CONMON_PLATFORM_INTERFACE_STATUS: {
        const uint16_t count = conmon_platform_status_get_u16_8(body, size);
        CDanteController::StatusReply r;
        r.values[0] = conmon_platform_interface_status_get_flags(body, size) & 1u;
        r.values[1] = count;
        // At most two interfaces are read, whatever count says. Interface i uses slots 2 + 2i and
        // 3 + 2i, so interface 1 fills slots 4 and 5.
        for (uint16_t i = 0; i < 2; ++i) {
            const uint8_t *entry = conmon_platform_interface_status_get_interface(body, size, i);
            if (!entry)
                continue;
            std::memcpy(r.macs[i], conmon_platform_interface_get_mac(entry), 6);
            r.values[2 + 2 * i] = conmon_platform_get_u32_0(entry);
            r.values[3 + 2 * i] = conmon_platform_interface_get_flags(entry);
            // The low flag bit maps to state 1 when set and 2 when clear: flags 5 give 1, flags 4
            // give 2. The browse is updated here, before the offer, so it learns the state even
            // when the message answers a query.
            if (browse)
                browse->SetLinkState(sender, uint8_t(2 - (r.values[3 + 2 * i] & 1u)), i);
        }
        // This one status can answer either of two query kinds, the one for MACs or the one for
        // interface status.
        if (reply(CDanteController::KindInterfaceMacs, CDanteController::KindInterfaceStatus, r))
            return;
        // Both the count and the entry itself must be there. Otherwise dante[3] and dante[4] stay
        // 0, which tells a missing second interface from one whose flag bit is clear, reported as
        // 2.
        const bool two = count >= 2 && conmon_platform_interface_status_get_interface(body, size, 1);
        EventData event{};
        event.code = EventDanteInterface;
        event.dante[0] = int32_t(r.values[0]);
        event.dante[1] = int32_t(r.values[2]);
        event.dante[2] = int32_t(2 - (r.values[3] & 1u));
        event.dante[3] = two ? int32_t(r.values[4]) : 0;
        event.dante[4] = two ? int32_t(2 - (r.values[5] & 1u)) : 0;
        PushPerInterface(sender, event);
        return;
    }
    case CONMON_PLATFORM_MANF_VERSIONS_STATUS: {
        if (!controller)
            return;
        // One byte more than the string field, leaving room for the terminator when the field is
        // full.
        char first[CONMON_PLATFORM_MANF_STRING_SIZE + 1];
        char second[CONMON_PLATFORM_MANF_STRING_SIZE + 1];
        conmon_platform_manf_versions_status_get_first_string(body, size, first, sizeof first);
        conmon_platform_manf_versions_status_get_second_string(body, size, second, sizeof second);
        CDanteController::VersionsReply r;
        r.kind = CDanteController::KindManfVersions;
        r.first = first;
        r.second = second;
        // Offered as a reply only: if no query is waiting for it, no event is made.
        controller->OfferVersionsReply(sender, r);
        return;
    }
    // Only the sender and the kind go on, with no value from the body. The routing monitor then
    // reads the device itself and pushes the events, so these types are not offered to the query
    // client.
    case CONMON_PLATFORM_PROPERTY_CHANGE:
    case CONMON_PLATFORM_RX_FLOW_CHANGE:
    case CONMON_PLATFORM_TX_FLOW_CHANGE:
        // Flow and latency changes are read by the routing monitor.
        m_manager.RoutingChangeNoticed(sender, type == CONMON_PLATFORM_PROPERTY_CHANGE ? 2
                                               : type == CONMON_PLATFORM_RX_FLOW_CHANGE ? 0
                                                                                         : 1);
        return;
    default:
        return;
    }
}
