#pragma once

#include "conmon_client.h"
#include "StoppableThread.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

// The name client: a thread with its own ConMon client ("DanteClient") that
// subscribes every Dante device the browse finds on the keepalive channel
// type, so that the ConMon service keeps those devices in view. The browse
// hands it device names through a queue. When the service is lost it
// connects again and subscribes every name it knows anew.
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

private:
    struct Entry
    {
        std::string name;
        uint32_t flag;
    };

    void Thread();
    static void OnComplete(conmon_client *client, conmon_request_id id, aud_error result);
    static void OnSocketsChanged(conmon_client *client);
    // Processes the client until the pending request has completed (true),
    // or its answer is overdue, the socket failed or a stop was asked.
    bool WaitForPending(conmon_client *client);
    // Connect and its answer: true once CONNECTED.
    bool Connect(conmon_client *client);
    // Subscribes the known names again, then serves the queue and keeps the
    // connection alive until the service is lost or a stop is asked.
    void Serve(conmon_client *client);
    // False when the service is lost (unanswered, or it does not know us).
    bool Subscribe(conmon_client *client, const std::string &name);
    bool ServeQueue(conmon_client *client);

    uint16_t m_servicePort;
    StoppableThread m_worker;
    std::mutex m_queueMutex;
    std::deque<Entry> m_queue;
    // Used by the thread alone (and its callbacks, which run on it).
    conmon_request_id m_pending = nullptr;
    aud_error m_pendingResult = AUD_SUCCESS;
    bool m_socketsChanged = true;
    // Devices subscribed already: the service keeps a subscription, so a
    // device the browse reports again is not subscribed twice.
    std::set<std::string> m_subscribed;
};
