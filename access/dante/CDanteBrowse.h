#pragma once

#include "CDanteController.h"
#include "DanteBrowseEvent.h"
#include "DanteDeviceEntry.h"
#include "EventData.h"
#include "StoppableThread.h"
#include "db_browse.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CDanteManager;

// The application's list of Dante devices, one entry per network interface:
// a thread drives a DNS-SD browse for media devices, media channels, conmon
// devices and safe-mode devices, turns its node reports into entries, and
// asks the query client for each new device's interface MACs and
// capabilities. A device in safe mode is reported at once as event
// EventDanteDeviceSafeMode. Every look-up holds the list's mutex while it walks the list.
class CDanteBrowse
{
public:
    static constexpr int SelectTimeoutUs = 100000;
    static constexpr unsigned MaxSockets = 18;
    // After a DNS-SD failure ends browsing, the browse starts afresh after
    // this wait, doubled on each failure in a row up to the maximum.
    static constexpr int RetryFirstMs = 1000;
    static constexpr int RetryMaxMs = 30000;
    // A device whose MAC query failed is asked again after this wait,
    // doubled on each failure in a row up to the maximum, and only after
    // the devices that were waiting behind it.
    static constexpr int MacRetryFirstMs = 2000;
    static constexpr int MacRetryMaxMs = 30000;
    // Devices whose MAC and capability queries run at once: enough that
    // devices that never answer leave room for the others.
    static constexpr size_t MacQueriesInFlight = 32;
    // How long the thread waits for DNS-SD while queries run, so that their
    // answers are taken soon after they come.
    static constexpr int QueryPollUs = 10000;

    explicit CDanteBrowse(CDanteManager &manager);
    ~CDanteBrowse();
    CDanteBrowse(const CDanteBrowse &) = delete;
    CDanteBrowse &operator=(const CDanteBrowse &) = delete;

    int Start();
    int Stop();
    bool IsThreadRunning() const { return m_worker.IsRunning(); }
    // Waits for the thread to end (after Stop).
    void Join();

    int GetDeviceNameByMac(const uint8_t *mac, std::string *name);
    int GetDeviceNameById(const uint8_t *id, std::string *name);
    int GetInterfaceMac(const std::string &name, EventData *event, uint32_t index);
    int SetLinkState(const std::string &name, uint8_t link, uint32_t index);
    uint8_t GetLinkState(const uint8_t *mac);
    // The known MACs of every interface of the device that has this
    // interface, in interface order, this one included; empty for a MAC the
    // browser does not know.
    std::vector<std::array<uint8_t, 6>> GetInterfaceMacs(const uint8_t *mac);
    uint8_t CanQuerySampleRate(const std::string &name) { return Capability(name, 0); }
    uint8_t CanQueryBitDepth(const std::string &name) { return Capability(name, 1); }
    uint8_t CanQueryPullUp(const std::string &name) { return Capability(name, 2); }
    uint8_t CanQueryInterfaceMode(const std::string &name) { return Capability(name, 3); }

    // A copy of the list (tests and diagnostics).
    std::vector<DanteDeviceEntry> Devices();

private:
    struct Context;

    void BrowseThread();
    // One browse from set-up to its end: VRD_OK when stopped, an error when
    // DNS-SD failed.
    int BrowseSession();
    static void OnNodeChanged(db_browse *browse, const db_browse_node_event *event, db_browse_change change);
    static void OnNetworkChanged(db_browse *browse);
    static void OnSocketsChanged(db_browse *browse);
    void NodeChanged(const db_browse_node_event *event, unsigned change);
    void ApplyEvents();
    void ApplyAdded(const DanteDeviceEntry &prepared);
    void RemoveDevice(const std::string &name);
    // A browse that starts again reports anew every device it still finds;
    // the ones it does not report within the resolve time are gone.
    void BeginSession(std::chrono::steady_clock::time_point deadline);
    void DropUnconfirmed();
    // Takes the MAC and capability queries that ended and starts those of
    // the devices whose turn it is.
    void ResolveNextDevice();
    // False when the service could not be reached.
    bool TakeMacQueries(CDanteController &controller);
    void StartMacQueries(CDanteController &controller);
    void CancelMacQueries();
    // Gives each of the device's interfaces one entry, with its MAC and the
    // device's capability bits.
    void StoreInterfaces(const std::string &name, const std::vector<CDanteController::Mac> &macs, uint32_t bits);
    // Queues the device for its MAC query unless it waits or runs already.
    void QueueMacQuery(const std::string &name);
    uint8_t Capability(const std::string &name, int bit);
    // The indexes follow the list: rebuilt at the first look-up after a
    // change (under the list's mutex).
    void Reindex();
    const std::vector<DanteDeviceEntry *> *EntriesNamed(const std::string &name);

    CDanteManager &m_manager;
    StoppableThread m_worker;
    // Written by the browse callbacks and read by the browse thread only.
    bool m_eventsPending = false;
    bool m_networkChanged = false;
    bool m_socketsChanged = false;
    // Devices waiting for their MAC query, in the order they are asked; a
    // failed one goes to the back with its next time. Browse thread only.
    struct MacQuery
    {
        std::string name;
        std::chrono::steady_clock::time_point due;
        int failures = 0;
    };
    std::list<MacQuery> m_macQueries;
    std::unordered_map<std::string, std::list<MacQuery>::iterator> m_macQueryByName;
    // The devices whose queries run: the MACs first, then the capabilities.
    // Browse thread only.
    struct MacQueryRunning
    {
        MacQuery query;
        CDanteController::Ticket ticket = 0;
        bool capabilities = false;
        std::vector<CDanteController::Mac> macs;
    };
    std::list<MacQueryRunning> m_macRunning;
    std::unordered_set<std::string> m_macRunningNames;
    // The names a restarted browse has not reported yet, and when they go.
    std::unordered_set<std::string> m_unconfirmed;
    std::chrono::steady_clock::time_point m_unconfirmedDeadline;
    std::list<DanteDeviceEntry> m_devices;
    // Look-ups by MAC, device id and name, beside the list: thousands of
    // devices are looked up by every facade getter and status message.
    bool m_dirty = false;
    std::unordered_map<uint64_t, DanteDeviceEntry *> m_byMac;   // the first entry of a MAC
    std::unordered_map<uint64_t, DanteDeviceEntry *> m_byId;    // the first entry of a device id
    std::unordered_map<std::string, std::vector<DanteDeviceEntry *>> m_byName;   // in list order
    std::list<DanteBrowseEvent> m_events;
    std::mutex m_deviceMutex;
    std::mutex m_eventMutex;
};
