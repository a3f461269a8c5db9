#include "CDanteRouting.h"

#include "CDanteBrowse.h"
#include "CDanteManager.h"
#include "DanteLibraryLock.h"
#include "DanteRoutingContext.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "EVrdRet.h"

#include <chrono>
#include <cstring>

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void OnSocketsChanged(dr_devices *engine)
{
    if (auto *context = static_cast<CDanteRouting::Context *>(dr_devices_get_context(engine)))
        context->socketsChanged = 1;
}

} // namespace

CDanteRouting::CDanteRouting(CDanteManager &manager) : m_manager(manager) { Init(); }

CDanteRouting::~CDanteRouting()
{
    m_worker.Finish();
    Release();
}

void CDanteRouting::Init()
{
    m_context = std::make_unique<Context>();
    Context &c = *m_context;
    aud_error result;
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        result = aud_env_setup(&c.env);
    }
    if (result != AUD_SUCCESS) {
        c.env = nullptr;
        TESS_DEBUG("[ERR] routing monitor: no library environment (%d); every read fails", int(result));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        result = dr_devices_new(c.env, &c.engine);
    }
    if (result != AUD_SUCCESS) {
        c.engine = nullptr;
        TESS_DEBUG("[ERR] routing monitor: no routing engine (%d); every read fails", int(result));
        return;
    }
    dr_devices_set_context(c.engine, &c);
    dr_devices_set_sockets_changed_callback(c.engine, &OnSocketsChanged);
}

void CDanteRouting::Release()
{
    std::lock_guard<std::mutex> query(m_queryMutex);
    if (!m_context)
        return;
    CloseDevice();
    m_openName.clear();
    if (m_context->engine)
        dr_devices_delete(m_context->engine);
    if (m_context->env) {
        std::lock_guard<std::mutex> lock(DanteLibraryMutex());
        aud_env_release(m_context->env);
    }
    m_context.reset();
}

int CDanteRouting::Start()
{
    m_worker.Start([this] { RoutingThread(); });
    return VRD_OK;
}

int CDanteRouting::Stop()
{
    m_worker.Stop();
    return VRD_OK;
}

void CDanteRouting::Join() { m_worker.Join(); }

int CDanteRouting::AddRequest(const std::string &name, uint32_t kind)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    for (const RoutingRequest &r : m_requests)
        if (r.kind == kind && r.name == name)
            return VRD_OK;
    RoutingRequest request;
    request.name = name;
    request.kind = kind;
    request.dueMs = NowMs() + (kind == RoutingLatency ? 0 : FlowDebounceMs);
    m_requests.push_back(std::move(request));
    m_worker.Wake();
    return VRD_OK;
}

size_t CDanteRouting::RequestCount()
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    return m_requests.size();
}

int CDanteRouting::BusySlots()
{
    std::lock_guard<std::mutex> lock(m_queryMutex);
    return m_context ? m_context->BusySlots() : 0;
}

bool CDanteRouting::EngineCounters(uint16_t *port, dr_devices_counters *counters)
{
    std::lock_guard<std::mutex> lock(m_queryMutex);
    if (!m_context || !m_context->engine || !port || !counters)
        return false;
    *port = dr_devices_get_local_port(m_context->engine);
    return dr_devices_get_counters(m_context->engine, counters) == AUD_SUCCESS;
}

int CDanteRouting::Query(uint32_t kind, const std::string &name, Result *result)
{
    bool askAgain = false;
    return Read(kind, name, result, &askAgain);
}

int CDanteRouting::Read(uint32_t kind, const std::string &name, Result *result, bool *askAgain)
{
    *askAgain = false;
    if (!result || kind > RoutingLatency)
        return VRD_ERR_INVALID_ARG;
    std::lock_guard<std::mutex> lock(m_queryMutex);
    int status = OpenDevice(name);
    if (status == VRD_OK)
        status = ReadDevice(kind, result);
    if (status == VRD_OK || !m_context || !m_context->engine)
        return status;
    const dr_devices_counters &before = m_context->atOpen;
    dr_devices_counters after = before;
    dr_devices_get_counters(m_context->engine, &after);
    // A device that answered and still did not finish lost an answer; a
    // read that ran out of time, or that other traffic shared the socket
    // with, may have lost it for want of room in the socket's buffer. A
    // device that never answered on a quiet socket is down or gone, and
    // asking it again would only hold the thread.
    const uint32_t answers = after.answers - before.answers;
    const bool otherTraffic = after.datagrams - before.datagrams > answers;
    *askAgain = !m_worker.StopRequested() && (status == VRD_ERR_DANTE_TIMEOUT || answers != 0 || otherTraffic);
    return status;
}

namespace {

int FlowOutputs(int status, const CDanteRouting::Result &r, uint32_t *maxFlows, uint32_t *flows,
                uint32_t *multicast, uint32_t *unicast)
{
    if (status != VRD_OK)
        return status;
    *maxFlows = r[1];
    *flows = r[2];
    *multicast = r[4];
    *unicast = r[5];
    return VRD_OK;
}

} // namespace

int CDanteRouting::GetInputFlow(const std::string &name, uint32_t *maxFlows, uint32_t *flows, uint32_t *multicast,
                                uint32_t *unicast)
{
    if (!maxFlows || !flows || !multicast || !unicast)
        return VRD_ERR_INVALID_ARG;
    Result r{};
    return FlowOutputs(Query(RoutingReceiveFlows, name, &r), r, maxFlows, flows, multicast, unicast);
}

int CDanteRouting::GetOutputFlow(const std::string &name, uint32_t *maxFlows, uint32_t *flows, uint32_t *multicast,
                                 uint32_t *unicast)
{
    if (!maxFlows || !flows || !multicast || !unicast)
        return VRD_ERR_INVALID_ARG;
    Result r{};
    return FlowOutputs(Query(RoutingTransmitFlows, name, &r), r, maxFlows, flows, multicast, unicast);
}

int CDanteRouting::GetLatency(const std::string &name, uint32_t *latency)
{
    if (!latency)
        return VRD_ERR_INVALID_ARG;
    Result r{};
    const int status = Query(RoutingLatency, name, &r);
    if (status == VRD_OK)
        *latency = r[2];
    return status;
}

// With nothing listed the thread waits for AddRequest; otherwise it sleeps
// until the first request is due. After each read it leaves one pass before
// the next, so a burst of requests still reaches the devices one per pass.
void CDanteRouting::RoutingThread()
{
    while (!m_worker.StopRequested()) {
        bool found = false;
        bool anyLeft = false;
        int64_t firstDueMs = 0;
        int64_t now = 0;
        RoutingRequest next;
        {
            std::lock_guard<std::mutex> lock(m_requestMutex);
            now = NowMs();
            for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
                if (!found && it->dueMs <= now) {
                    next = std::move(*it);
                    it = m_requests.erase(it);
                    found = true;
                    if (it == m_requests.end())
                        break;
                }
                if (!anyLeft || it->dueMs < firstDueMs)
                    firstDueMs = it->dueMs;
                anyLeft = true;
            }
        }
        if (found) {
            ProcessRequest(next);
            m_worker.Sleep(std::chrono::milliseconds(PassMs));
            continue;
        }
        if (anyLeft) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(firstDueMs - now);
            m_worker.WaitForWork(&deadline);
        } else {
            m_worker.WaitForWork(nullptr);
        }
    }
}

void CDanteRouting::ProcessRequest(const RoutingRequest &request)
{
    const uint32_t kind = request.kind;
    const std::string &name = request.name;
    Result r{};
    bool askAgain = false;
    if (Read(kind, name, &r, &askAgain) != VRD_OK) {
        // Left without a new value the panel would keep the old one until
        // the device's next change report: such a read is asked again, each
        // time a little later so that the retries outlast a burst of
        // traffic, a bounded number of times. Any other failure is dropped,
        // and so is a retry when a fresh request is waiting anyway.
        if (!askAgain || request.attempts + 1 >= ReadAttempts)
            return;
        std::lock_guard<std::mutex> lock(m_requestMutex);
        for (const RoutingRequest &waiting : m_requests)
            if (waiting.kind == kind && waiting.name == name)
                return;
        RoutingRequest again = request;
        again.attempts++;
        again.dueMs = NowMs() + int64_t(again.attempts) * RetryStepMs;
        m_requests.push_back(std::move(again));
        return;
    }
    EventData event{};
    if (kind == RoutingLatency) {
        event.code = EventDanteLatency;
        event.dante[0] = int32_t(r[2]);
    } else {
        event.code = kind == RoutingReceiveFlows ? EventDanteRxFlows : EventDanteTxFlows;
        event.dante[0] = int32_t(r[1]);
        event.dante[1] = int32_t(r[2]);
        event.dante[2] = int32_t(r[4]);
        event.dante[3] = int32_t(r[5]);
    }
    // One record per interface; the queue drops the one of an interface
    // without a MAC.
    for (uint32_t index = 0; index < 2; ++index) {
        std::memset(event.mac, 0, sizeof event.mac);
        m_manager.GetDanteBrowse()->GetInterfaceMac(name, &event, index);
        event.interfaceIndex = index;
        m_manager.PushEvent(event);
    }
}
