#pragma once

#include "CDanteBrowse.h"
#include "CDanteClient.h"
#include "CDanteController.h"
#include "CDantePlatformListener.h"
#include "CDanteRouting.h"
#include "EventData.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The Dante bridge inside the facade: builds the browse, the status
// listener, the query client, the routing monitor and the name client,
// starts and stops their threads in a fixed order, and forwards the facade's
// Dante getters to the object that answers them.
class CDanteManager
{
public:
    using EventSink = std::function<void(const EventData &)>;

    // events: where the bridge's event records go (the facade's queue).
    // servicePort 0: the ConMon service's own port (8900).
    explicit CDanteManager(EventSink events, uint16_t servicePort = 0);
    ~CDanteManager();
    CDanteManager(const CDanteManager &) = delete;
    CDanteManager &operator=(const CDanteManager &) = delete;

    CDanteBrowse *GetDanteBrowse() { return &m_browse; }
    CDantePlatformListener *GetDanteListener() { return &m_listener; }
    CDanteController *GetDanteController() { return &m_controller; }
    CDanteRouting *GetDanteRouting() { return &m_routing; }
    CDanteClient *GetDanteClient() { return &m_client; }

    int Start();
    int Stop();
    // Stops every bridge thread and waits until all have ended.
    void Join();
    // True while the browse or the listener thread runs.
    bool AreThreadsRunning() const;
    // True while any bridge thread runs: the name client and the routing
    // monitor call the same objects, so the facade must outlive them too.
    bool AreAllThreadsRunning() const;

    uint8_t GetDanteLinkState(const unsigned char *mac);
    std::vector<std::array<uint8_t, 6>> GetDanteInterfaceMacs(const unsigned char *mac);
    int GetDanteDeviceName(const unsigned char *mac, std::string *name);

    // Forwarded getters; each -1 while suspended.
    int GetDanteBitDepth(const std::string &name, int32_t *encoding);
    int GetDanteMuteStatus(const std::string &name, bool *mute, bool *locked);
    int GetDanteMode(const std::string &name, int32_t *mode, int32_t *status0, int32_t *link0, int32_t *status1,
                     int32_t *link1);
    int GetDanteManufacturerName(const std::string &name, QString *maker, QString *product);
    int GetDantePortStatus(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3,
                           int32_t option);
    int GetDantePullUpDown(const std::string &name, int32_t *pullUp);
    int GetDanteSampleRate(const std::string &name, int32_t *rate);
    // Flows (maximum flows, flows, multicast, unicast) and latency (in
    // microseconds) from the routing monitor.
    int GetDanteInputFlow(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3);
    int GetDanteOutputFlow(const std::string &name, int32_t *w0, int32_t *w1, int32_t *w2, int32_t *w3);
    int GetDanteLatency(const std::string &name, int32_t *latency);

    // ---- For the bridge objects ----
    void PushEvent(const EventData &record);
    // A flow or property change of a device (kind 0 receive flows, 1
    // transmit flows, 2 latency) for the routing monitor.
    void RoutingChangeNoticed(const std::string &name, int kind);

private:
    EventSink m_events;
    // Members in the order the bridge builds them: the browse first, since
    // the query client answers from its list.
    CDanteBrowse m_browse;
    CDantePlatformListener m_listener;
    CDanteController m_controller;
    CDanteRouting m_routing;
    CDanteClient m_client;
    std::atomic<uint8_t> m_suspend{0};
};
