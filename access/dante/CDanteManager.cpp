/*
 * Owns the bridge objects and ties their threads together: Start launches them, Stop asks them to
 * end and Join waits until they have. Link state, MACs and device names are looked up in the
 * browse, most status getters go through the query client, and flows and latency through the
 * routing monitor. The other way round, bridge threads call PushEvent to reach the facade's sink
 * and RoutingChangeNoticed to queue a read for the routing monitor. No member may be destroyed
 * before Join has returned.
 */
#include "CDanteManager.h"

#include "EVrdRet.h"

CDanteManager::CDanteManager(EventSink events, uint16_t servicePort)
    : m_events(std::move(events)),
      m_browse(*this),
      m_listener(*this, servicePort),
      m_controller(&m_browse, servicePort),
      m_routing(*this),
      m_client(servicePort)
{
}

CDanteManager::~CDanteManager()
{
    // Members go in reverse order (name client, routing monitor, query
    // client, listener, browse), but the threads call one another's objects
    // until they end: the listener feeds the routing monitor and asks the
    // query client, the routing monitor reads the browse list. So every
    // thread is joined before any member goes.
    Join();
}

void CDanteManager::Join()
{
    // Every thread is told to stop before the first join, so no join waits for a thread that has
    // not been asked to end.
    Stop();
    m_client.Join();
    m_routing.Join();
    m_listener.Join();
    m_browse.Join();
}

int CDanteManager::Start()
{
    // The listener drops messages from a device until the browse can give that device a name, so
    // starting it first does no harm.
    m_listener.Start();
    m_browse.Start();
    m_routing.Start();
    m_client.Start();
    return VRD_OK;
}

int CDanteManager::Stop()
{
    // With the flag cleared, later getter calls go on to their objects again instead of being
    // refused here.
    m_suspend = 0;
    m_controller.Stop();
    // The threads stop in the exact reverse of the order in Start.
    m_client.Stop();
    m_routing.Stop();
    m_browse.Stop();
    m_listener.Stop();
    return VRD_OK;
}

bool CDanteManager::AreThreadsRunning() const
{
    return m_browse.IsThreadRunning() || m_listener.IsThreadRunning();
}

bool CDanteManager::AreAllThreadsRunning() const
{
    // Can still be true after AreThreadsRunning has turned false, for example while a routing read
    // finishes.
    return AreThreadsRunning() || m_client.IsThreadRunning() || m_routing.IsThreadRunning();
}

uint8_t CDanteManager::GetDanteLinkState(const unsigned char *mac) { return m_browse.GetLinkState(mac); }

std::vector<std::array<uint8_t, 6>> CDanteManager::GetDanteInterfaceMacs(const unsigned char *mac)
{
    return m_browse.GetInterfaceMacs(mac);
}

int CDanteManager::GetDanteDeviceName(const unsigned char *mac, std::string *name)
{
    if (!mac || !name)
        return VRD_ERR_INVALID_ARG;
    return m_browse.GetDeviceNameByMac(mac, name);
}

int CDanteManager::GetDanteBitDepth(const std::string &name, int32_t *encoding)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDanteBitDepth(name, encoding);
}

int CDanteManager::GetDanteMuteStatus(const std::string &name, bool *mute, bool *locked)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDanteMuteStatus(name, mute, locked);
}

int CDanteManager::GetDanteMode(const std::string &name, int32_t *mode, int32_t *status0, int32_t *link0,
                                int32_t *status1, int32_t *link1)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDanteMode(name, mode, status0, link0, status1, link1);
}

int CDanteManager::GetDanteManufacturerName(const std::string &name, QString *maker, QString *product)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDanteManufacturerName(name, maker, product);
}

int CDanteManager::GetDantePortStatus(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3,
                                      int32_t option)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDantePortStatus(name, w0, w1, w2, w3, option);
}

int CDanteManager::GetDantePullUpDown(const std::string &name, int32_t *pullUp)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDantePullUpDown(name, pullUp);
}

int CDanteManager::GetDanteSampleRate(const std::string &name, int32_t *rate)
{
    return m_suspend ? VRD_ERR_GENERAL : m_controller.GetDanteSampleRate(name, rate);
}

namespace {

// Writes the outputs only on success, so after a failed read the caller's values are untouched.
int Flows(int status, const uint32_t (&v)[4], int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3)
{
    if (status != VRD_OK)
        return status;
    *w0 = int32_t(v[0]);
    *w1 = int32_t(v[1]);
    *w2 = int32_t(v[2]);
    *w3 = int32_t(v[3]);
    return VRD_OK;
}

} // namespace

int CDanteManager::GetDanteInputFlow(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3)
{
    // Checked before the suspend flag, so a null output gives VRD_ERR_INVALID_ARG even while
    // suspended.
    if (!w0 || !w1 || !w2 || !w3)
        return VRD_ERR_INVALID_ARG;
    if (m_suspend)
        return VRD_ERR_GENERAL;
    uint32_t v[4] = {};
    // Flows takes v by reference, so the query has filled it before Flows reads it, whatever the
    // order in which the arguments are evaluated.
    return Flows(m_routing.GetInputFlow(name, &v[0], &v[1], &v[2], &v[3]), v, w0, w1, w2, w3);
}

int CDanteManager::GetDanteOutputFlow(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3)
{
    if (!w0 || !w1 || !w2 || !w3)
        return VRD_ERR_INVALID_ARG;
    if (m_suspend)
        return VRD_ERR_GENERAL;
    uint32_t v[4] = {};
    return Flows(m_routing.GetOutputFlow(name, &v[0], &v[1], &v[2], &v[3]), v, w0, w1, w2, w3);
}

int CDanteManager::GetDanteLatency(const std::string &name, int32_t *latency)
{
    if (!latency)
        return VRD_ERR_INVALID_ARG;
    if (m_suspend)
        return VRD_ERR_GENERAL;
    uint32_t value = 0;
    // Runs on the caller's thread and may wait there, because the routing monitor does one read at
    // a time under its query mutex.
    const int status = m_routing.GetLatency(name, &value);
    if (status == VRD_OK)
        *latency = int32_t(value);
    return status;
}

void CDanteManager::PushEvent(const EventData &record)
{
    // Called from both the listener and the routing thread, so the sink must cope with concurrent
    // calls. Calling an empty std::function would throw, so without a sink the record is dropped.
    if (m_events)
        m_events(record);
}

void CDanteManager::RoutingChangeNoticed(const std::string &name, int kind)
{
    // The range is checked while kind is still signed: cast first, -1 would become 4294967295.
    if (kind >= 0 && kind <= int(RoutingLatency))
        m_routing.AddRequest(name, uint32_t(kind));
}
