#pragma once

#include "EventData.h"
#include "StoppableThread.h"
#include "conmon_client.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CDanteManager;

// The status listener: a thread with its own ConMon client
// ("VRD_DanteListener") that receives the platform status messages the
// service forwards and hands each one either to the query client, when it
// answers the pending query, or to the facade's event queue, when it is an
// unsolicited change (one record per interface of the device). When the
// service stops answering it connects again and registers anew.
class CDantePlatformListener
{
public:
    static constexpr int SelectTimeoutUs = 100000;

    // servicePort 0: the ConMon service's own port (8900).
    explicit CDantePlatformListener(CDanteManager &manager, uint16_t servicePort = 0);
    ~CDantePlatformListener();
    CDantePlatformListener(const CDantePlatformListener &) = delete;
    CDantePlatformListener &operator=(const CDantePlatformListener &) = delete;

    int Start();
    int Stop();
    // From Start until the thread body has cleaned up.
    bool IsThreadRunning() const { return m_worker.IsRunning(); }
    void Join();

    // One platform status body from the device `sender` (tests call it
    // directly; the message handler calls it for every status message).
    void HandleStatus(const std::string &sender, const uint8_t *body, size_t size);

    // Connected to the service with its channels registered: only then can
    // the answer to a status query reach us.
    bool IsListening() const { return IsThreadRunning() && m_listening.load(); }

    // Connects made so far (tests).
    int ConnectAttempts() const { return m_connectAttempts.load(); }

private:
    struct Context;

    void Thread();
    bool NewClient(Context &context);
    void Connect(Context &context);
    void KeepAlive(Context &context);
    static void OnConnect(conmon_client *client, conmon_request_id id, aud_error result);
    static void OnKeepalive(conmon_client *client, conmon_request_id id, aud_error result);
    static void OnMessage(conmon_client *client, conmon_channel_type type, uint16_t index, const uint8_t *message,
                          const uint8_t *body);
    // The record for interface 0 and 1 of the sender; the queue drops the
    // copy whose MAC is zero.
    void PushPerInterface(const std::string &sender, EventData record);

    CDanteManager &m_manager;
    uint16_t m_servicePort;
    StoppableThread m_worker;
    std::atomic<int> m_connectAttempts{0};
    std::atomic<bool> m_listening{false};
};
