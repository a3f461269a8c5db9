#pragma once

#include "conmon_client.h"
#include "StoppableThread.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

// The name client: a thread with its own ConMon client ("DanteClient") that
// subscribes every Dante device the browse finds on the keepalive channel
// type, so that the ConMon service keeps those devices in view. The browse
// hands it device names through a queue, and the names of devices it no
// longer sees, whose subscriptions end. When the service is lost it connects
// again and subscribes the devices present anew.
//
// The service answers each Subscribe with the list of all the client's
// subscriptions, so the client holds no more than that list can carry in
// its receive buffer (conmon_client_get_subscription_limit, 96): devices
// past that wait, in the order they came, and take the place of a device
// that leaves.
class CDanteClient
{
public:
    static constexpr int SelectTimeoutMs = 500;
    // A subscription's acknowledgement is awaited blocked on the client's
    // socket, in slices this long so that a stop is seen at once.
    static constexpr int WaitSliceMs = 50;

    // servicePort 0: the ConMon service's own port (8900).
    explicit CDanteClient(uint16_t servicePort = 0);
    ~CDanteClient();
    CDanteClient(const CDanteClient &) = delete;
    CDanteClient &operator=(const CDanteClient &) = delete;

    int Start();
    int Stop();
    bool IsThreadRunning() const { return m_worker.IsRunning(); }
    void Join();

    // Queues a device: flag 0 is subscribed (once per name), any other flag
    // only taken off the queue.
    void AddDevice(const std::string &name, uint32_t flag);
    // Queues the end of a device: its subscription, if it has one, ends; a
    // device that waited for one waits no more.
    void RemoveDevice(const std::string &name);

private:
    struct Entry
    {
        std::string name;
        uint32_t flag = 0;
        bool removed = false;
    };
    enum class NameState
    {
        Waiting,      // to be subscribed once there is room
        Subscribed,
        Refused,      // the service refused it: asked again after a reconnect
    };
    struct Presence
    {
        uint64_t order;   // arrival: who waits longest is subscribed first
        NameState state;
    };

    void Thread();
    static void OnComplete(conmon_client *client, conmon_request_id id, aud_error result);
    static void OnSocketsChanged(conmon_client *client);
    // Processes the client until the pending request has completed (true),
    // or its answer is overdue, the socket failed or a stop was asked.
    bool WaitForPending(conmon_client *client);
    // Connect and its answer: true once CONNECTED.
    bool Connect(conmon_client *client);
    // Subscribes the devices present again, then serves the queue and keeps
    // the connection alive until the service is lost or a stop is asked.
    // True when the connection proved itself (a keepalive was answered).
    bool Serve(conmon_client *client);
    // Applies the queued arrivals and removals, ends the subscriptions of
    // removed devices and subscribes waiting ones while there is room.
    // False when the service is lost.
    bool Step(conmon_client *client);
    // Writes the number of devices that wait for room when it changed.
    void ReportWaiting();
    void TakeQueue();
    void Arrive(const std::string &name);
    void Depart(const std::string &name);
    void SetState(const std::string &name, NameState state);
    // False when the service is lost (unanswered, or it does not know us).
    bool Subscribe(conmon_client *client, const std::string &name);
    bool Unsubscribe(conmon_client *client, const std::string &name);
    // True when the request was answered by a service that knows us.
    bool Answered(conmon_client *client, aud_error sent);

    uint16_t m_servicePort;
    StoppableThread m_worker;
    std::mutex m_queueMutex;
    std::deque<Entry> m_queue;
    // Used by the thread alone (and its callbacks, which run on it).
    conmon_request_id m_pending = nullptr;
    aud_error m_pendingResult = AUD_SUCCESS;
    bool m_socketsChanged = true;
    // The devices the browse sees, and how each stands with the service.
    std::map<std::string, Presence> m_present;
    std::map<uint64_t, std::string> m_waiting;   // the Waiting ones, by arrival
    uint64_t m_nextOrder = 0;
    // Removed while subscribed: their Unsubscribe is due.
    std::set<std::string> m_leaving;
    // The client holds all the subscriptions it can: the waiting devices
    // wait until one leaves.
    bool m_full = false;
    // The number of waiting devices last written to the debug log.
    size_t m_reportedWaiting = 0;
};
