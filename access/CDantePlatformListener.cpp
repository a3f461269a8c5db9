/*
 * Keeps one conmon client connected to the Dante service on a worker thread and turns the platform
 * status messages it receives into query replies or event records. Thread waits on the client's
 * socket and lets the library process it, which reports the outcome of a connect to OnConnect and
 * a message to OnMessage. OnMessage finds the sender's name in the browse list and hands the body
 * to HandleStatus, where an answer to a pending query goes back to the controller and other
 * changes become events or a routing notice. A Context on the thread's stack links the callbacks
 * to the object and tells the loop when the client must be replaced.
 */
#include "CDantePlatformListener.h"

#include "CDanteBrowse.h"
#include "CDanteController.h"
#include "CDanteManager.h"
#include "DanteLibraryLock.h"
#include "EVrdRet.h"
#include "conmon_message.h"
#include "conmon_platform.h"

#include <chrono>
#include <cstring>

namespace {

void DoNothing(conmon_client *) {}
void IgnoreSubscriptions(conmon_client *, unsigned, conmon_subscription *const *) {}

// HandleStatus puts these into EventData::code, and a reader of the event queue tells the changes
// apart by them, so they must match what that reader expects.
constexpr int32_t EventSampleRate = 0x10000003;
constexpr int32_t EventEncoding = 0x10000004;
constexpr int32_t EventInterface = 0x10000006;
constexpr int32_t EventClocking = 0x10000007;
constexpr int32_t EventPullUp = 0x10000008;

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

// The slot order is a contract: ClockingWord takes the mute value from v[0] and works out the lock
// from v[1] and v[2], and a reply carries the same slots to the controller.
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
    // Only the low 16 bits of each word are kept, so 0x00020018 becomes 0x0018, which is 24.
    v[1] = conmon_platform_status_get_u32_12(body, size) & 0xFFFFu;
    v[2] = conmon_platform_status_get_u32_16(body, size) & 0xFFFFu;
}

void ReadPullUp(const uint8_t *body, size_t size, Values &v)
{
    v[0] = conmon_platform_status_get_u32_12(body, size);
    v[1] = conmon_platform_status_get_u32_16(body, size);
}

void ReadIfStats(const uint8_t *body, size_t size, Values &v)
{
    // Either entry can be absent, and its slots then stay as the caller's array held them. The
    // same field of both entries goes to v[0] and v[1], while v[2] to v[5] come from entry 0
    // alone.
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
    // v[2] counts only when v[1] is 3. With v = {1, 3, 3} the result is 0x101, with {0, 3, 1} it
    // is 0, and with {0, 2, 1} it is 0x100.
    const bool locked = v[1] == 3 ? v[2] == 3 : v[1] == 2;
    return int32_t((v[0] != 0 ? 1u : 0u) | (locked ? 0x100u : 0u));
}
// Serves the sample rate and encoding rows, whose readers put a count into v[0], so the word worth
// reporting is the one after it.
int32_t SecondWord(const Values &v) { return int32_t(v[1]); }
int32_t FirstWord(const Values &v) { return int32_t(v[0]); }

// The statuses whose body reads into one status reply: the reply to a
// pending query of the row's kind, otherwise an unsolicited change whose
// first payload word the row picks, or nothing for the reply-only rows.
const struct
{
    // eventWord is null in the rows whose eventCode is 0, so a new row needs both or neither.
    // HandleStatus returns at the first row that matches, so a type listed here does not reach its
    // switch.
    uint16_t type;
    uint32_t kind;
    void (*read)(const uint8_t *, size_t, Values &);
    int32_t eventCode;   // 0: a reply only
    int32_t (*eventWord)(const Values &);
} kValueStatuses[] = {
    {CONMON_PLATFORM_CLOCKING_STATUS, CDanteController::KindClocking, ReadClocking, EventClocking, ClockingWord},
    {CONMON_PLATFORM_SRATE_STATUS, CDanteController::KindSampleRate, ReadSampleRate, EventSampleRate, SecondWord},
    {CONMON_PLATFORM_ENC_STATUS, CDanteController::KindEncoding, ReadEncoding, EventEncoding, SecondWord},
    {CONMON_PLATFORM_SRATE_PULLUP_STATUS, CDanteController::KindPullUp, ReadPullUp, EventPullUp, FirstWord},
    {CONMON_PLATFORM_IFSTATS_STATUS, CDanteController::KindIfStats, ReadIfStats, 0, nullptr},
    {CONMON_PLATFORM_VERSIONS_STATUS, CDanteController::KindVersions, ReadVersions, 0, nullptr},
};

} // namespace

// The thread's own record, the client's context.
struct CDantePlatformListener::Context
{
    CDantePlatformListener *self = nullptr;
    aud_env *env = nullptr;
    conmon_client *client = nullptr;
    CDanteController *controller = nullptr;
    // Set by the connect handler when its reconnect could not even be sent:
    // the loop replaces the client outside the library's process call.
    bool reconnectFailed = false;
};

CDantePlatformListener::CDantePlatformListener(CDanteManager &manager, uint16_t servicePort)
    : m_manager(manager), m_servicePort(servicePort)
{
}

// The thread body captures this, so the worker is finished before the members it uses are
// destroyed.
CDantePlatformListener::~CDantePlatformListener() { m_worker.Finish(); }

// VRD_OK means that the thread was asked to start, not that a client is connected; connecting
// happens later, in Thread and OnConnect.
int CDantePlatformListener::Start()
{
    m_worker.Start([this] { Thread(); });
    return VRD_OK;
}

int CDantePlatformListener::Stop()
{
    m_worker.Stop();
    return VRD_OK;
}

void CDantePlatformListener::Join() { m_worker.Join(); }

// True means that a connect has begun, and its outcome arrives in OnConnect. After false,
// context.client can be null or a client that is not connecting, and the loop in Thread copes with
// both.
bool CDantePlatformListener::NewClient(Context &context)
{
    conmon_client_config *config = nullptr;
    if (conmon_client_config_new("VRD_DanteListener", &config) != AUD_SUCCESS)
        return false;
    conmon_client_config_set_server_port(config, m_servicePort);
    aud_error e;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        e = conmon_client_new_config(context.env, config, &context.client);
    }
    conmon_client_config_delete(config);
    if (e != AUD_SUCCESS) {
        // A failed creation must leave null here, because the loop takes any other value for a
        // usable client.
        context.client = nullptr;
        return false;
    }
    // Set before the connect, since OnConnect and OnMessage find their object through this pointer
    // and return without doing anything when it is null.
    conmon_client_set_context(context.client, &context);
    ++m_connectAttempts;
    return conmon_client_connect(context.client, &CDantePlatformListener::OnConnect, nullptr) == AUD_SUCCESS;
}

void CDantePlatformListener::Thread()
{
    // The client keeps a plain pointer to this local, so it has to be deleted before the function
    // returns.
    Context context;
    context.self = this;
    context.controller = m_manager.GetDanteController();
    bool envSetUp;
    {
        // The library mutex is held for setting up and releasing the environment and for creating
        // a client, but not across the waits of the loop, where it would block any other holder
        // for as long.
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        envSetUp = aud_env_setup(&context.env) == AUD_SUCCESS;
    }
    // A failure here ends the thread, whereas a failure inside the loop leads to another try.
    bool ok = envSetUp && NewClient(context);
    while (ok && !m_worker.StopRequested()) {
        if (context.reconnectFailed || !context.client) {
            // The reconnect inside the connect handler failed: a new client,
            // after the same pause.
            conmon_client_delete(context.client);
            context.client = nullptr;
            context.reconnectFailed = false;
            // A false result leaves the loop, so that a stop during the pause does not lead to one
            // more client.
            if (!m_worker.Sleep(std::chrono::milliseconds(RetryDelayMs)))
                break;
            // Setting the flag again sends the next pass back through delete, pause and create,
            // which goes on until a client connects or a stop is requested.
            if (!NewClient(context))
                context.reconnectFailed = true;
            continue;
        }
        // Fetched on each pass, because a reconnect in OnConnect or a new client can change the
        // socket.
        const aud_socket sock = conmon_client_get_socket(context.client);
        if (sock == AUD_SOCKET_INVALID) {
            // Closed without a reconnect (a stop came inside the handler).
            context.reconnectFailed = true;
            continue;
        }
        aud_socket_set set;
        aud_socket_set_clear(&set);
        aud_socket_set_add(&set, sock);
        // The bounded wait brings the loop back to its stop check even when no message arrives.
        const aud_timeval timeout = {0, SelectTimeoutUs};
        uint32_t ready = 0;
        aud_socket_set_wait(&set, &timeout, &ready);
        if (ready == 0)
            continue;
        // The callbacks run inside this call and so on this thread, which lets them share Context
        // with the loop without a lock. After an error the pause keeps the loop from spinning; its
        // result can be ignored because the loop condition checks for a stop.
        if (conmon_client_process_sockets(context.client, &set, nullptr) != AUD_SUCCESS)
            m_worker.Sleep(std::chrono::milliseconds(RetryDelayMs));
    }
    // The client goes first, before the environment it was created in and the Context it points
    // to.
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
    if (result != AUD_SUCCESS) {
        // Pauses before the retry, so that a service that is not there is not flooded with
        // connects. The same client is used again, and only a connect that cannot even begin is
        // left to the loop.
        context->self->m_worker.Sleep(std::chrono::milliseconds(RetryDelayMs));
        conmon_client_disconnect(client);
        // The client stays disconnected here. The loop then finds an invalid socket, sets
        // reconnectFailed and ends at its stop check.
        if (context->self->m_worker.StopRequested())
            return;
        ++context->self->m_connectAttempts;
        if (conmon_client_connect(client, &CDantePlatformListener::OnConnect, nullptr) != AUD_SUCCESS)
            context->reconnectFailed = true;
        return;
    }
    conmon_client_set_networks_changed_callback(client, &DoNothing);
    conmon_client_set_dante_device_name_changed_callback(client, &DoNothing);
    conmon_client_set_dns_domain_name_changed_callback(client, &DoNothing);
    // Done after a successful connect, not in NewClient, so that a replacement client gets its
    // registrations in the same way as the first.
    for (const auto &r : kRegistrations)
        conmon_client_register_monitoring_messages(client, nullptr, nullptr, r.type, r.index,
                                                   &CDantePlatformListener::OnMessage);
    conmon_client_set_subscriptions_changed_callback(client, &IgnoreSubscriptions);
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
    // Replies and events go by device name, while a message carries only an instance ID. A sender
    // that the browse list cannot name is dropped.
    if (!browse || browse->GetDeviceNameById(source.device_id, &sender) != VRD_OK)
        return;
    context->self->HandleStatus(sender, body, conmon_message_get_body_size(message));
}

void CDantePlatformListener::PushPerInterface(const std::string &sender, EventData record)
{
    CDanteBrowse *browse = m_manager.GetDanteBrowse();
    for (uint32_t index = 0; index < 2; ++index) {
        EventData copy = record;
        // Cleared so that an interface whose MAC is not found does not inherit one from record.
        // CNetworkController::AppendEvent discards records with a zero MAC, apart from the safe
        // mode event.
        std::memset(copy.mac, 0, sizeof copy.mac);
        copy.interfaceIndex = index;
        if (browse)
            browse->GetInterfaceMac(sender, &copy, index);
        m_manager.PushEvent(copy);
    }
}

void CDantePlatformListener::HandleStatus(const std::string &sender, const uint8_t *body, size_t size)
{
    CDanteController *controller = m_manager.GetDanteController();
    CDanteBrowse *browse = m_manager.GetDanteBrowse();
    const uint16_t type = conmon_platform_message_get_type(body, size);
    // False when there is no controller, so code that runs after a true result can use the pointer
    // without a check of its own.
    auto isReply = [&](uint32_t kind, uint32_t otherKind) {
        return controller && controller->IsPendingQuery(sender, kind, otherKind);
    };
    auto reply = [&](CDanteController::StatusReply r) {
        // Queued before the signal, so that whoever acts on the signal finds the reply already
        // there.
        controller->PushStatusReply(r);
        controller->SetReplyReceived();
    };
    for (const auto &row : kValueStatuses) {
        if (row.type != type)
            continue;
        CDanteController::StatusReply r;
        r.kind = row.kind;
        row.read(body, size, r.values);
        if (isReply(row.kind, row.kind)) {
            reply(r);
        } else if (row.eventCode != 0) {
            EventData event{};
            event.code = row.eventCode;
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
        // Entry 0 fills values[2] and values[3], entry 1 values[4] and values[5]. An absent entry
        // leaves its slots and its MAC as they were.
        for (uint16_t i = 0; i < 2; ++i) {
            const uint8_t *entry = conmon_platform_interface_status_get_interface(body, size, i);
            if (!entry)
                continue;
            std::memcpy(r.macs[i], conmon_platform_interface_get_mac(entry), 6);
            r.values[2 + 2 * i] = conmon_platform_get_u32_0(entry);
            r.values[3 + 2 * i] = conmon_platform_interface_get_flags(entry);
            // Bit 0 of the flags becomes 1 when set and 2 when clear: flags of 5 give 2 - 1 = 1,
            // flags of 4 give 2. The browse list is updated whether the message is a reply or a
            // change.
            if (browse)
                browse->SetLinkState(sender, uint8_t(2 - (r.values[3 + 2 * i] & 1u)), i);
        }
        // One message type answers two kinds of query, so the reply takes the kind that the
        // controller is waiting for.
        if (isReply(CDanteController::KindInterfaceMacs, CDanteController::KindInterfaceStatus)) {
            r.kind = controller->GetQueryKind();
            reply(r);
            return;
        }
        // The second interface counts only if the message both announces it and contains its
        // entry; otherwise its two event words are 0.
        const bool two = count >= 2 && conmon_platform_interface_status_get_interface(body, size, 1);
        EventData event{};
        event.code = EventInterface;
        event.dante[0] = int32_t(r.values[0]);
        event.dante[1] = int32_t(r.values[2]);
        event.dante[2] = int32_t(2 - (r.values[3] & 1u));
        event.dante[3] = two ? int32_t(r.values[4]) : 0;
        event.dante[4] = two ? int32_t(2 - (r.values[5] & 1u)) : 0;
        PushPerInterface(sender, event);
        return;
    }
    case CONMON_PLATFORM_MANF_VERSIONS_STATUS: {
        if (!isReply(CDanteController::KindManfVersions, CDanteController::KindManfVersions))
            return;
        // One byte more than the string size leaves room for the terminator, which the assignments
        // to r.first and r.second rely on.
        char first[CONMON_PLATFORM_MANF_STRING_SIZE + 1];
        char second[CONMON_PLATFORM_MANF_STRING_SIZE + 1];
        conmon_platform_manf_versions_status_get_first_string(body, size, first, sizeof first);
        conmon_platform_manf_versions_status_get_second_string(body, size, second, sizeof second);
        CDanteController::VersionsReply r;
        r.kind = CDanteController::KindManfVersions;
        r.first = first;
        r.second = second;
        controller->PushVersionsReply(r);
        controller->SetReplyReceived();
        return;
    }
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
