#pragma once

#include "EventData.h"
#include "RoutingRequest.h"
#include "StoppableThread.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

class CDanteManager;
struct dr_devices_counters;

// Reads the audio routing of Dante devices over their ARC service: flow
// counts and latency. One routing engine serves every read and holds one
// device open at a time, by name; each read closes the previous device and
// opens the named one anew, so a read always sees the device as it is now.
//
// Two kinds of callers: the facade's getters (synchronous, in the caller's
// thread) and the request list that the status listener fills when a device
// reports a change; the monitor's thread works the list off, one request per
// 100 ms pass, and posts the fresh values as event records. Flow requests
// wait 3 s, so that a burst of change reports collapses into one read.
class CDanteRouting
{
public:
    static constexpr int PassMs = 100;
    static constexpr int FlowDebounceMs = 3000;
    // A read waits at most this long for the device's traffic to end...
    static constexpr int WaitDeadlineMs = 2000;
    // ...and takes this much silence of the device as the end of it.
    static constexpr int QuietMs = 500;
    // The wait looks at the stop request at least this often.
    static constexpr int WaitSliceMs = 50;
    static constexpr int SlotCount = 128;
    // A background read that failed although the device answered, or ran out
    // of time, or shared the socket with other traffic, is made at most this
    // often before it is dropped; retry n waits n times the step.
    static constexpr int ReadAttempts = 4;
    static constexpr int RetryStepMs = 1000;
    // Processing calls that empty the engine's socket before a device is
    // opened: each reads at most DR_DEVICES_DRAIN_MAX datagrams, and together
    // they take more than the socket's receive buffer holds.
    static constexpr int DiscardPasses = 16;

    explicit CDanteRouting(CDanteManager &manager);
    ~CDanteRouting();
    CDanteRouting(const CDanteRouting &) = delete;
    CDanteRouting &operator=(const CDanteRouting &) = delete;

    int Start();
    // Asks the thread to stop and makes every read in flight end at its next
    // look (-1); returns at once.
    int Stop();
    bool IsThreadRunning() const { return m_worker.IsRunning(); }
    // Waits for the thread to end (after Stop).
    void Join();

    // A background read of a device; a request of the same name and kind
    // already waiting makes this do nothing.
    int AddRequest(const std::string &name, uint32_t kind);

    // Receive or transmit flows: maximum flows, flows, multicast, unicast.
    int GetInputFlow(const std::string &name, uint32_t *maxFlows, uint32_t *flows, uint32_t *multicast,
                     uint32_t *unicast);
    int GetOutputFlow(const std::string &name, uint32_t *maxFlows, uint32_t *flows, uint32_t *multicast,
                      uint32_t *unicast);
    // The first receive-side latency in microseconds.
    int GetLatency(const std::string &name, uint32_t *latency);

    // The six result words of one read (see ReadDevice).
    using Result = std::array<uint32_t, 6>;
    int Query(uint32_t kind, const std::string &name, Result *result);

    // ---- Diagnostics and tests ----
    size_t RequestCount();
    // Library requests the monitor is still waiting for.
    int BusySlots();
    // The routing engine's socket port (0 before its first send) and what
    // the engine has served; false without an engine.
    bool EngineCounters(uint16_t *port, dr_devices_counters *counters);

    struct Context;

private:
    void Init();
    void Release();
    void RoutingThread();
    void ProcessRequest(const RoutingRequest &request);
    // A read; *askAgain tells whether it failed in a way that asking again
    // may mend.
    int Read(uint32_t kind, const std::string &name, Result *result, bool *askAgain);
    // Under the query mutex.
    int OpenDevice(const std::string &name);
    void CloseDevice();
    void DiscardWaiting();
    // Waits at most ms for a socket of the set to be ready; the ready ones
    // stay in the context's copy. -1 on a wait error, else how many.
    int WaitReady(int64_t ms);
    int WaitForDevice();
    int ReadDevice(uint32_t kind, Result *result);

    CDanteManager &m_manager;
    // Its stop request also ends the getters' reads in flight.
    StoppableThread m_worker;
    std::string m_openName;     // under m_queryMutex
    std::mutex m_queryMutex;
    std::unique_ptr<Context> m_context;
    std::list<RoutingRequest> m_requests;
    std::mutex m_requestMutex;
};
