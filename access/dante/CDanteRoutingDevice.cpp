// The routing monitor's side of the routing engine: opening a device by name,
// running the library until the device has been quiet, and reading its flows
// and latency. Everything here runs under the query mutex.
#include "CDanteRouting.h"

#include "DanteRoutingContext.h"
#include "EVrdRet.h"
#include "aud_os.h"
#include "aud_time.h"

#include <chrono>
#include <cstring>

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CDanteRouting::Context *ContextOf(dr_device *device)
{
    return static_cast<CDanteRouting::Context *>(dr_device_get_context(device));
}

void OnRequestDone(dr_device *device, dr_request *request, aud_error)
{
    if (CDanteRouting::Context *context = ContextOf(device))
        context->ClearSlot(request);
}

// Asks for the capabilities, property availability and names: the exchange
// that brings a resolved device to ACTIVE.
void QueryCapabilities(CDanteRouting::Context &c)
{
    CDanteRouting::Context::Slot *slot = c.TakeSlot("QueryCapabilities");
    if (!slot)
        return;
    if (dr_device_query_capabilities(c.device, &OnRequestDone, &slot->handle) != AUD_SUCCESS || !slot->handle)
        *slot = CDanteRouting::Context::Slot();
}

// Refreshes every stale component. Done whatever the capability word says:
// a device with a friendly name, for one, has a word of its own, and left
// stale its flow tables would read as empty.
void UpdateComponents(CDanteRouting::Context &c)
{
    for (int component = 0; component < DR_DEVICE_NUM_COMPONENTS; ++component) {
        const auto which = dr_device_component(component);
        if (!dr_device_component_is_stale(c.device, which))
            continue;
        CDanteRouting::Context::Slot *slot = c.TakeSlot("UpdateComponent");
        if (!slot)
            return;
        if (dr_device_update_component(c.device, &OnRequestDone, &slot->handle, which) != AUD_SUCCESS) {
            *slot = CDanteRouting::Context::Slot();
            return;
        }
        // Nothing needed asking.
        if (!slot->handle)
            *slot = CDanteRouting::Context::Slot();
    }
}

void OnStateChanged(CDanteRouting::Context &c)
{
    switch (dr_device_get_state(c.device)) {
    case DR_DEVICE_STATE_RESOLVED:
        QueryCapabilities(c);
        return;
    case DR_DEVICE_STATE_ACTIVE: {
        uint32_t capabilities = 0;
        if (dr_device_get_capabilities(c.device, &capabilities) == AUD_SUCCESS)
            UpdateComponents(c);
        return;
    }
    default:
        return;
    }
}

void OnDeviceChanged(dr_device *device, uint32_t changes)
{
    CDanteRouting::Context *context = ContextOf(device);
    if (context && context->device == device && (changes & DR_DEVICE_CHANGE_STATE))
        OnStateChanged(*context);
}

bool IsGroupAddress(const dr_device_address &address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.ipv4, 4);   // network order
    return bytes[0] == 239 && bytes[1] == 255;
}

} // namespace

// ---- Request slots ----

CDanteRouting::Context::Slot *CDanteRouting::Context::TakeSlot(const char *text)
{
    for (Slot &slot : slots) {
        if (!slot.handle && !slot.label[0]) {
            std::strncpy(slot.label, text, sizeof slot.label - 1);
            return &slot;
        }
    }
    return nullptr;
}

void CDanteRouting::Context::ClearSlot(const dr_request *request)
{
    for (Slot &slot : slots)
        if (slot.handle == request)
            slot = Slot();
}

void CDanteRouting::Context::ClearAllSlots()
{
    for (Slot &slot : slots)
        slot = Slot();
}

int CDanteRouting::Context::BusySlots() const
{
    int n = 0;
    for (const Slot &slot : slots)
        n += slot.handle || slot.label[0] ? 1 : 0;
    return n;
}

// ---- Device ----

void CDanteRouting::CloseDevice()
{
    if (!m_context || !m_context->device)
        return;
    dr_device_close(m_context->device);
    m_context->device = nullptr;
    // Closing cancels the device's requests without their callbacks: their
    // slots would stay taken for good, and a device that never answers would
    // use them all up in 128 reads.
    m_context->ClearAllSlots();
}

int CDanteRouting::OpenDevice(const std::string &name)
{
    if (!m_context || !m_context->engine)
        return VRD_ERR_GENERAL;
    Context &c = *m_context;
    CloseDevice();
    // The closed device's DNS-SD sockets are gone: collect the set anew.
    c.socketsChanged = 1;
    DiscardWaiting();
    dr_devices_get_counters(c.engine, &c.atOpen);
    m_openName = name;
    dr_device_config *config = dr_device_config_new(m_openName.c_str());
    if (!config)
        return VRD_ERR_GENERAL;
    dr_device *device = nullptr;
    const aud_error opened = dr_device_open_with_config(c.engine, config, &device);
    aud_free(config);
    if (opened != AUD_SUCCESS || !device)
        return VRD_ERR_GENERAL;
    c.device = device;
    dr_device_set_context(device, &c);
    dr_device_set_changed_callback(device, &OnDeviceChanged);
    OnStateChanged(c);
    return WaitForDevice();
}

int CDanteRouting::WaitReady(int64_t ms)
{
    Context &c = *m_context;
    if (c.socketsChanged) {
        aud_socket_set_clear(&c.sockets);
        if (dr_devices_get_sockets(c.engine, &c.sockets) == AUD_SUCCESS)
            c.socketsChanged = 0;
    }
    // The wait keeps only the ready sockets in its set: it waits on a copy.
    c.ready.num_added = c.sockets.num_added;
    c.ready.count = c.sockets.count;
    std::memcpy(c.ready.sockets, c.sockets.sockets, sizeof c.sockets.sockets[0] * c.sockets.count);
    const aud_timeval timeout = {uint32_t(ms / 1000), uint32_t(ms % 1000 * 1000)};
    uint32_t ready = 0;
    const aud_error waited = aud_socket_set_wait(&c.ready, &timeout, &ready);
    if (waited == AUD_ERR_INTERRUPTED)
        return 0;
    return waited == AUD_SUCCESS ? int(ready) : -1;
}

// With no device open nothing is asked of anyone, so whatever waits on the
// engine's socket answers nothing: traffic that came while no read ran. A
// flood fills the socket's buffer in that time, and the kernel would drop
// the device's first answer for want of room. The engine's own processing
// reads it away, a budget per call, until a call finds less than a budget.
void CDanteRouting::DiscardWaiting()
{
    Context &c = *m_context;
    for (int pass = 0; pass < DiscardPasses && !m_worker.StopRequested(); ++pass) {
        if (WaitReady(0) <= 0)
            return;
        dr_devices_counters before{}, after{};
        dr_devices_get_counters(c.engine, &before);
        if (dr_devices_process(c.engine, &c.ready) != AUD_SUCCESS)
            return;
        dr_devices_get_counters(c.engine, &after);
        if (after.datagrams - before.datagrams < DR_DEVICES_DRAIN_MAX)
            return;
    }
}

// Anyone may send to the engine's socket: only what the device itself does
// (an answer the engine took, progress of its resolution) counts as its
// traffic. Junk from elsewhere keeps the loop busy but never extends the
// wait, or a flood would hold every read until its deadline.
int CDanteRouting::WaitForDevice()
{
    Context &c = *m_context;
    const int64_t deadline = NowMs() + WaitDeadlineMs;
    int64_t lastTraffic = NowMs();
    c.socketsChanged = 1;
    for (;;) {
        if (m_worker.StopRequested())
            return VRD_ERR_GENERAL;
        const int64_t now = NowMs();
        if (now > deadline)
            return VRD_ERR_DANTE_TIMEOUT;
        const int64_t quietLeft = lastTraffic + QuietMs - now;
        if (quietLeft <= 0)
            return VRD_OK;
        // Short slices, so that a stop is seen at once; the silence that ends
        // the wait is counted across them.
        const int ready = WaitReady(quietLeft < WaitSliceMs ? quietLeft : WaitSliceMs);
        if (ready < 0)
            return VRD_ERR_GENERAL;
        if (!ready)
            continue;
        dr_devices_counters before{}, after{};
        dr_devices_get_counters(c.engine, &before);
        if (dr_devices_process(c.engine, &c.ready) != AUD_SUCCESS)
            return VRD_ERR_GENERAL;
        dr_devices_get_counters(c.engine, &after);
        if (after.answers != before.answers || after.dnssd_sockets != before.dnssd_sockets)
            lastTraffic = NowMs();
    }
}

int CDanteRouting::ReadDevice(uint32_t kind, Result *result)
{
    if (!m_context || !m_context->device)
        return VRD_ERR_GENERAL;
    dr_device *device = m_context->device;
    // A device that never reached ACTIVE, or whose table was not read in
    // this open, has nothing to tell: a failure, never zeros with success.
    if (dr_device_get_state(device) != DR_DEVICE_STATE_ACTIVE)
        return VRD_ERR_GENERAL;
    Result r{};
    if (kind == RoutingLatency) {
        if (dr_device_component_is_stale(device, DR_DEVICE_COMPONENT_PROPERTIES))
            return VRD_ERR_GENERAL;
        r[0] = dr_device_get_tx_latency1_us(device);
        r[1] = dr_device_get_tx_latency2_us(device);
        r[2] = dr_device_get_rx_latency1_us(device);
        r[3] = dr_device_get_rx_latency2_us(device);
        *result = r;
        return VRD_OK;
    }
    const bool receive = kind == RoutingReceiveFlows;
    if (dr_device_component_is_stale(device, receive ? DR_DEVICE_COMPONENT_RXFLOWS : DR_DEVICE_COMPONENT_TXFLOWS))
        return VRD_ERR_GENERAL;
    uint16_t maxFlows = 0;
    if ((receive ? dr_device_get_max_rxflows(device, &maxFlows) : dr_device_get_max_txflows(device, &maxFlows)) !=
        AUD_SUCCESS)
        return VRD_ERR_GENERAL;
    const uint16_t count = receive ? dr_device_get_num_rxflows(device) : dr_device_get_num_txflows(device);
    uint32_t unicast = 0;
    uint32_t multicast = 0;
    for (uint16_t index = 0; index < count; ++index) {
        dr_flow flow = nullptr;
        if ((receive ? dr_device_get_rxflow_at_index(device, index, &flow)
                     : dr_device_get_txflow_at_index(device, index, &flow)) != AUD_SUCCESS)
            return VRD_ERR_GENERAL;
        if (receive) {
            uint16_t addresses = 0;
            if (dr_flow_get_num_addresses(flow, &addresses) != AUD_SUCCESS) {
                dr_flow_release(flow);
                return VRD_ERR_GENERAL;
            }
            // The first address outside 239.255 makes the flow unicast; a
            // flow without addresses counts as multicast.
            for (uint16_t a = 0; a < addresses; ++a) {
                dr_device_address address = {};
                if (dr_flow_get_address(flow, a, &address) != AUD_SUCCESS) {
                    dr_flow_release(flow);
                    return VRD_ERR_GENERAL;
                }
                if (!IsGroupAddress(address)) {
                    ++unicast;
                    break;
                }
            }
        } else {
            uint32_t isMulticast = 0;
            if (dr_flow_is_multicast(flow, &isMulticast) != AUD_SUCCESS) {
                dr_flow_release(flow);
                return VRD_ERR_GENERAL;
            }
            ++(isMulticast ? multicast : unicast);
        }
        dr_flow_release(flow);
    }
    if (receive) {
        multicast = count - unicast;
        r[0] = dr_device_get_num_rxchannels(device);
        r[3] = dr_device_get_max_rxflow_slots(device);
    } else {
        r[0] = dr_device_get_num_txchannels(device);
        r[3] = dr_device_get_max_txflow_slots(device);
    }
    r[1] = maxFlows;
    r[2] = count;
    r[4] = multicast;
    r[5] = unicast;
    *result = r;
    return VRD_OK;
}
