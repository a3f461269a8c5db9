#include "CDanteBrowse.h"

#include "CDanteClient.h"
#include "CDanteController.h"
#include "CDanteManager.h"
#include "CDantePlatformListener.h"
#include "DanteLibraryLock.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "EVrdRet.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

const uint8_t kZero[8] = {};

bool IsZero(const uint8_t *bytes, size_t n) { return std::memcmp(bytes, kZero, n) == 0; }

uint64_t Key(const uint8_t *bytes, size_t n)
{
    uint64_t k = 0;
    for (size_t i = 0; i < n; ++i)
        k = (k << 8) | bytes[i];
    return k;
}

} // namespace

// What the browse thread hands the library as the browse's context word.
struct CDanteBrowse::Context
{
    aud_env *env = nullptr;
    db_browse *browse = nullptr;
    aud_socket_set sockets;
    CDanteBrowse *self = nullptr;
};

CDanteBrowse::CDanteBrowse(CDanteManager &manager) : m_manager(manager) {}

CDanteBrowse::~CDanteBrowse() { m_worker.Finish(); }

int CDanteBrowse::Start()
{
    m_worker.Start([this] { BrowseThread(); });
    return VRD_OK;
}

int CDanteBrowse::Stop()
{
    m_worker.Stop();
    return VRD_OK;
}

void CDanteBrowse::Join() { m_worker.Join(); }

// A DNS-SD daemon that restarts, or a failing reply, must not leave the
// program blind to Dante devices for the rest of the run, nor make it spin.
void CDanteBrowse::BrowseThread()
{
    int waitMs = RetryFirstMs;
    while (!m_worker.StopRequested()) {
        const auto began = std::chrono::steady_clock::now();
        if (BrowseSession() == VRD_OK || m_worker.StopRequested())
            return;
        // A browse that ran for a while before it failed starts the back-off anew.
        if (std::chrono::steady_clock::now() - began > std::chrono::milliseconds(RetryMaxMs))
            waitMs = RetryFirstMs;
        TESS_DEBUG("Dante browse ended on a DNS-SD failure; starting again in %d ms", waitMs);
        if (!m_worker.Sleep(std::chrono::milliseconds(waitMs)))
            return;
        waitMs = std::min(waitMs * 2, RetryMaxMs);
    }
}

int CDanteBrowse::BrowseSession()
{
    Context context;
    context.self = this;
    aud_socket_set_clear(&context.sockets);
    db_browse_config config;
    db_browse_config_init(&config);
    int result = VRD_ERR_GENERAL;
    bool envSetUp = false;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        envSetUp = aud_env_setup(&context.env) == AUD_SUCCESS;
    }
    if (envSetUp) {
        aud_error e;
        {
            std::lock_guard<std::mutex> lock(DanteLibraryMutex());
            e = db_browse_new(context.env, DB_BROWSE_TYPES_DANTE_BROWSER, &context.browse);
        }
        if (e == AUD_SUCCESS)
            e = db_browse_set_max_sockets(context.browse, MaxSockets);
        if (e == AUD_SUCCESS) {
            db_browse_set_node_changed_callback(context.browse, &CDanteBrowse::OnNodeChanged);
            db_browse_set_network_changed_callback(context.browse, &CDanteBrowse::OnNetworkChanged);
            db_browse_set_sockets_changed_callback(context.browse, &CDanteBrowse::OnSocketsChanged);
            db_browse_set_context(context.browse, &context);
            e = db_browse_start_config(context.browse, &config);
        }
        if (e == AUD_SUCCESS)
            e = db_browse_get_sockets(context.browse, &context.sockets);
        result = e == AUD_SUCCESS ? VRD_OK : VRD_ERR_GENERAL;
    }
    if (result == VRD_OK)
        BeginSession(std::chrono::steady_clock::now() + std::chrono::seconds(config.resolve_timeout_sec)
                     + std::chrono::microseconds(config.resolve_timeout_usec));
    while (result == VRD_OK && !m_worker.StopRequested()) {
        aud_socket_set ready = context.sockets;
        const aud_timeval timeout = {0, uint32_t(m_macRunning.empty() ? SelectTimeoutUs : QueryPollUs)};
        uint32_t count = 0;
        aud_socket_set_wait(&ready, &timeout, &count);
        if (count > 0) {
            if (db_browse_process(context.browse, &ready, nullptr) != AUD_SUCCESS) {
                result = VRD_ERR_GENERAL;
                break;
            }
            if (m_eventsPending) {
                m_eventsPending = false;
                ApplyEvents();
            }
            m_networkChanged = false;
            if (m_socketsChanged) {
                m_socketsChanged = false;
                aud_socket_set_clear(&context.sockets);
                if (db_browse_get_sockets(context.browse, &context.sockets) != AUD_SUCCESS) {
                    result = VRD_ERR_GENERAL;
                    break;
                }
            }
        }
        DropUnconfirmed();
        ResolveNextDevice();
    }
    CancelMacQueries();
    db_browse_delete(context.browse);
    if (envSetUp) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(context.env);
    }
    return result;
}

void CDanteBrowse::OnNodeChanged(db_browse *browse, const db_browse_node_event *event, db_browse_change change)
{
    auto *context = static_cast<Context *>(db_browse_get_context(browse));
    if (context && context->self && event)
        context->self->NodeChanged(event, unsigned(change));
}

void CDanteBrowse::OnNetworkChanged(db_browse *browse)
{
    auto *context = static_cast<Context *>(db_browse_get_context(browse));
    if (context && context->self)
        context->self->m_networkChanged = true;
}

void CDanteBrowse::OnSocketsChanged(db_browse *browse)
{
    auto *context = static_cast<Context *>(db_browse_get_context(browse));
    if (context && context->self)
        context->self->m_socketsChanged = true;
}

void CDanteBrowse::NodeChanged(const db_browse_node_event *event, unsigned change)
{
    if (event->kind != DB_BROWSE_NODE_DEVICE || !event->node)
        return;
    const auto *node = static_cast<const db_browse_node *>(event->node);
    const char *name = db_browse_node_get_name(node);
    if (!name || !*name)
        return;
    const uint32_t flags = db_browse_node_get_flags(node);
    if (flags & DB_BROWSE_TYPE_FLAG_SAFE_MODE_DEVICE) {
        EventData record{};
        record.code = EventDanteDeviceSafeMode;
        record.dante[0] = 1;
        std::strncpy(record.name, name, sizeof record.name - 1);
        m_manager.PushEvent(record);
        return;
    }
    DanteBrowseEvent e;
    e.name = name;
    e.change = change <= DanteBrowseEvent::Removed ? change : uint32_t(DanteBrowseEvent::Other);
    const uint8_t *id = db_browse_node_get_device_id(node);
    if ((flags & DB_BROWSE_TYPE_FLAG_CONMON_DEVICE) && id)
        std::memcpy(e.deviceId, id, sizeof e.deviceId);
    if ((flags & DB_BROWSE_TYPE_FLAG_MEDIA_DEVICE) || change == DB_BROWSE_CHANGE_REMOVED) {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_events.push_back(e);
        m_eventsPending = true;
    }
}

void CDanteBrowse::ApplyEvents()
{
    std::lock_guard<std::mutex> events(m_eventMutex);
    for (const DanteBrowseEvent &e : m_events) {
        DanteDeviceEntry prepared;
        prepared.name = e.name;
        std::memcpy(prepared.deviceId, e.deviceId, sizeof prepared.deviceId);
        switch (e.change) {
        case DanteBrowseEvent::Removed:
            RemoveDevice(e.name);
            break;
        case DanteBrowseEvent::Changed: {
            m_unconfirmed.erase(e.name);
            // One entry stands for the device again (its MACs are looked up
            // anew), so a two-interface device does not pile up entries.
            {
                std::lock_guard<std::mutex> lock(m_deviceMutex);
                auto first = m_devices.end();
                for (auto it = m_devices.begin(); it != m_devices.end();) {
                    if (it->name != e.name) {
                        ++it;
                    } else if (first == m_devices.end()) {
                        first = it++;
                    } else {
                        it = m_devices.erase(it);
                    }
                }
                if (first != m_devices.end())
                    *first = prepared;
                else
                    m_devices.push_back(prepared);
                m_dirty = true;
            }
            if (!IsZero(prepared.deviceId, 8))
                QueueMacQuery(e.name);
            break;
        }
        case DanteBrowseEvent::Added:
            m_unconfirmed.erase(e.name);
            ApplyAdded(prepared);
            break;
        default:
            break;
        }
    }
    m_events.clear();
}

// The entry goes in at once, without MACs, so that the status listener can
// name the device when its answer to the MAC query arrives; the query waits
// for its turn, so that a device that does not answer holds up no other.
void CDanteBrowse::ApplyAdded(const DanteDeviceEntry &prepared)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        if (EntriesNamed(prepared.name))
            return;
        m_devices.push_back(prepared);
        m_dirty = true;
    }
    if (!IsZero(prepared.deviceId, 8))
        QueueMacQuery(prepared.name);
}

void CDanteBrowse::RemoveDevice(const std::string &name)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        m_devices.remove_if([&](const DanteDeviceEntry &d) { return d.name == name; });
        m_dirty = true;
    }
    const auto queued = m_macQueryByName.find(name);
    if (queued != m_macQueryByName.end()) {
        m_macQueries.erase(queued->second);
        m_macQueryByName.erase(queued);
    }
    if (m_macRunningNames.erase(name)) {
        for (auto it = m_macRunning.begin(); it != m_macRunning.end(); ++it) {
            if (it->query.name == name) {
                if (CDanteController *controller = m_manager.GetDanteController())
                    controller->Cancel(it->ticket);
                m_macRunning.erase(it);
                break;
            }
        }
    }
    m_unconfirmed.erase(name);
    // Its subscription goes too, so that a restarted service is asked only
    // for the devices present.
    if (CDanteClient *client = m_manager.GetDanteClient())
        client->RemoveDevice(name);
}

void CDanteBrowse::BeginSession(std::chrono::steady_clock::time_point deadline)
{
    m_unconfirmed.clear();
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    for (const DanteDeviceEntry &d : m_devices)
        m_unconfirmed.insert(d.name);
    m_unconfirmedDeadline = deadline;
}

void CDanteBrowse::DropUnconfirmed()
{
    if (m_unconfirmed.empty() || std::chrono::steady_clock::now() < m_unconfirmedDeadline)
        return;
    const std::unordered_set<std::string> gone = std::move(m_unconfirmed);
    m_unconfirmed.clear();
    for (const std::string &name : gone) {
        TESS_DEBUG("Dante device %s was not found again by the new browse: removed", name.c_str());
        RemoveDevice(name);
    }
}

// A device not asked yet goes first, before the ones that failed and wait
// for their next turn.
void CDanteBrowse::QueueMacQuery(const std::string &name)
{
    if (m_macQueryByName.count(name) || m_macRunningNames.count(name))
        return;
    m_macQueries.push_front({name, std::chrono::steady_clock::now(), 0});
    m_macQueryByName.emplace(name, m_macQueries.begin());
}

// The queries run side by side: a device that does not answer holds up
// nobody but itself, for its own time-out, and the thread goes on reading
// DNS-SD meanwhile.
void CDanteBrowse::ResolveNextDevice()
{
    CDanteController *controller = m_manager.GetDanteController();
    if (!controller)
        return;
    if (!m_macRunning.empty())
        controller->Process();
    const bool reached = TakeMacQueries(*controller);
    CDantePlatformListener *listener = m_manager.GetDanteListener();
    // A query's answer comes through the listener's channels: while they
    // are not registered, asking would only put the devices on back-off.
    if (!reached || !listener || !listener->IsListening())
        return;
    StartMacQueries(*controller);
    if (m_macRunning.empty())
        return;
    // Sent at once; the ones the service cannot be reached for end at once
    // too, and are taken now rather than after a wait for DNS-SD.
    controller->Process();
    TakeMacQueries(*controller);
}

bool CDanteBrowse::TakeMacQueries(CDanteController &controller)
{
    bool reached = true;
    std::list<MacQuery> unreached;
    for (auto it = m_macRunning.begin(); it != m_macRunning.end();) {
        int result = VRD_ERR_GENERAL;
        CDanteController::StatusReply reply;
        if (!controller.Take(it->ticket, &result, &reply)) {
            ++it;
            continue;
        }
        if (!it->capabilities && result == VRD_OK) {
            CDanteController::InterfaceMacsOf(reply, &it->macs);
            if (!it->macs.empty()) {
                it->capabilities = true;
                it->ticket = controller.Begin(CDanteController::KindVersions, it->query.name);
                ++it;
                continue;
            }
            result = VRD_ERR_GENERAL;   // no real MAC: asked again after its back-off
        }
        if (it->capabilities) {
            // Capability bits stay 0 when the device did not tell them.
            StoreInterfaces(it->query.name, it->macs, result == VRD_OK ? CDanteController::CapabilitiesOf(reply) : 0);
        } else if (result == VRD_ERR_DANTE_SEND) {
            // No service to ask: not this device's silence, so it keeps its
            // place and its back-off, and the others would fare no better.
            reached = false;
            unreached.push_back(it->query);
        } else {
            MacQuery again = it->query;
            again.failures += 1;
            const int waitMs = std::min(MacRetryFirstMs << std::min(again.failures - 1, 4), MacRetryMaxMs);
            again.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
            m_macQueries.push_back(again);
            m_macQueryByName[again.name] = std::prev(m_macQueries.end());
        }
        m_macRunningNames.erase(it->query.name);
        it = m_macRunning.erase(it);
    }
    for (auto it = unreached.rbegin(); it != unreached.rend(); ++it) {
        m_macQueries.push_front(*it);
        m_macQueryByName[it->name] = m_macQueries.begin();
    }
    return reached;
}

// In the order they wait, as long as there is room; one that left the
// browse, or whose entry has its MAC by now, is not asked.
void CDanteBrowse::StartMacQueries(CDanteController &controller)
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = m_macQueries.begin(); it != m_macQueries.end() && m_macRunning.size() < MacQueriesInFlight;) {
        if (it->due > now) {
            ++it;
            continue;
        }
        bool wanted = false;
        {
            std::lock_guard<std::mutex> lock(m_deviceMutex);
            const std::vector<DanteDeviceEntry *> *named = EntriesNamed(it->name);
            wanted = named && IsZero(named->front()->mac, 6) && !IsZero(named->front()->deviceId, 8);
        }
        if (wanted) {
            MacQueryRunning running;
            running.query = *it;
            running.ticket = controller.Begin(CDanteController::KindInterfaceMacs, it->name);
            m_macRunning.push_back(running);
            m_macRunningNames.insert(it->name);
        }
        m_macQueryByName.erase(it->name);
        it = m_macQueries.erase(it);
    }
}

// The thread is ending its browse: the devices whose queries run wait
// again, first, for the next one.
void CDanteBrowse::CancelMacQueries()
{
    CDanteController *controller = m_manager.GetDanteController();
    for (auto it = m_macRunning.rbegin(); it != m_macRunning.rend(); ++it) {
        if (controller)
            controller->Cancel(it->ticket);
        if (!m_macQueryByName.count(it->query.name)) {
            m_macQueries.push_front(it->query);
            m_macQueryByName[it->query.name] = m_macQueries.begin();
        }
    }
    m_macRunning.clear();
    m_macRunningNames.clear();
}

void CDanteBrowse::StoreInterfaces(const std::string &name, const std::vector<CDanteController::Mac> &macs,
                                   uint32_t bits)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceMutex);
        // The device's entries take its MACs in interface order; a further
        // interface gets a new entry after its last one, and an entry beyond
        // the device's interfaces goes, so a device never holds more entries
        // than it has interfaces.
        DanteDeviceEntry model;
        auto last = m_devices.end();
        size_t seen = 0;
        for (auto it = m_devices.begin(); it != m_devices.end();) {
            if (it->name != name) {
                ++it;
                continue;
            }
            if (seen >= macs.size()) {
                it = m_devices.erase(it);
                continue;
            }
            if (seen == 0)
                model = *it;
            std::memcpy(it->mac, macs[seen].data(), 6);
            it->capabilities = bits;
            ++seen;
            last = it++;
        }
        if (seen == 0)
            return;   // removed meanwhile
        for (auto at = std::next(last); seen < macs.size(); ++seen) {
            DanteDeviceEntry entry = model;
            entry.linkState = 1;
            std::memcpy(entry.mac, macs[seen].data(), 6);
            entry.capabilities = bits;
            m_devices.insert(at, entry);
        }
        m_dirty = true;
    }
    // One subscription per device, whatever its number of interfaces.
    if (CDanteClient *client = m_manager.GetDanteClient())
        client->AddDevice(name, 0);
}

// ---- Look-ups ----

void CDanteBrowse::Reindex()
{
    if (!m_dirty)
        return;
    m_byMac.clear();
    m_byId.clear();
    m_byName.clear();
    for (DanteDeviceEntry &d : m_devices) {
        if (!IsZero(d.mac, 6))
            m_byMac.emplace(Key(d.mac, 6), &d);   // keeps the first
        if (!IsZero(d.deviceId, 8))
            m_byId.emplace(Key(d.deviceId, 8), &d);
        m_byName[d.name].push_back(&d);
    }
    m_dirty = false;
}

const std::vector<DanteDeviceEntry *> *CDanteBrowse::EntriesNamed(const std::string &name)
{
    Reindex();
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : &it->second;
}

int CDanteBrowse::GetDeviceNameByMac(const uint8_t *mac, std::string *name)
{
    if (!mac || !name)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    Reindex();
    const auto it = m_byMac.find(Key(mac, 6));
    if (it == m_byMac.end())
        return VRD_ERR_GENERAL;
    *name = it->second->name;
    return VRD_OK;
}

int CDanteBrowse::GetDeviceNameById(const uint8_t *id, std::string *name)
{
    if (!id || !name)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    Reindex();
    const auto it = m_byId.find(Key(id, 8));
    if (it == m_byId.end())
        return VRD_ERR_GENERAL;
    *name = it->second->name;
    return VRD_OK;
}

int CDanteBrowse::GetInterfaceMac(const std::string &name, EventData *event, uint32_t index)
{
    if (!event)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    const std::vector<DanteDeviceEntry *> *named = EntriesNamed(name);
    if (!named || index >= named->size())
        return VRD_ERR_GENERAL;
    std::memcpy(event->mac, (*named)[index]->mac, 6);
    return VRD_OK;
}

int CDanteBrowse::SetLinkState(const std::string &name, uint8_t link, uint32_t index)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    const std::vector<DanteDeviceEntry *> *named = EntriesNamed(name);
    if (!named || index >= named->size())
        return VRD_ERR_GENERAL;
    (*named)[index]->linkState = link;
    return VRD_OK;
}

uint8_t CDanteBrowse::GetLinkState(const uint8_t *mac)
{
    if (!mac)
        return 0;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    Reindex();
    const auto it = m_byMac.find(Key(mac, 6));
    return it == m_byMac.end() ? 0 : it->second->linkState;
}

std::vector<std::array<uint8_t, 6>> CDanteBrowse::GetInterfaceMacs(const uint8_t *mac)
{
    std::vector<std::array<uint8_t, 6>> macs;
    if (!mac)
        return macs;
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    Reindex();
    const auto it = m_byMac.find(Key(mac, 6));
    if (it == m_byMac.end())
        return macs;
    for (const DanteDeviceEntry *e : *EntriesNamed(it->second->name)) {
        if (IsZero(e->mac, 6))
            continue;
        std::array<uint8_t, 6> m;
        std::memcpy(m.data(), e->mac, 6);
        macs.push_back(m);
    }
    return macs;
}

uint8_t CDanteBrowse::Capability(const std::string &name, int bit)
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    const std::vector<DanteDeviceEntry *> *named = EntriesNamed(name);
    return named ? uint8_t((named->front()->capabilities >> bit) & 1u) : 0;
}

std::vector<DanteDeviceEntry> CDanteBrowse::Devices()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    return std::vector<DanteDeviceEntry>(m_devices.begin(), m_devices.end());
}
