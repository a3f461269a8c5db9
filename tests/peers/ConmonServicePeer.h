#pragma once

#include "ConmonService.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The ConMon service peer on a thread of the test program: a UDP socket on
// 127.0.0.1 (port 8900 inside a test's own network namespace, or a free port
// with 0) and a thread that answers it. Commands and the log are those of
// ConmonService; every method may be called from any thread.
class ConmonServicePeer
{
public:
    ConmonServicePeer() = default;
    ~ConmonServicePeer();
    ConmonServicePeer(const ConmonServicePeer &) = delete;
    ConmonServicePeer &operator=(const ConmonServicePeer &) = delete;

    bool Start(uint16_t port, std::string *error, const std::string &address = "127.0.0.1");
    void Stop();
    uint16_t Port() const { return m_port; }
    // The service goes away from its port (datagrams to it are refused)
    // and comes back on the same port as a service that has just started:
    // no clients, the same devices, faults and log.
    void Pause();
    bool Resume(std::string *error);

    // One command (see ConmonService::HandleCommand); "ok" or "error: ...".
    std::string Command(const std::string &line);

    // The log lines since the last MarkLog.
    std::vector<std::string> Log() const;
    int Count(const std::string &pattern) const;   // lines matching an ECMAScript regex
    bool WaitFor(const std::string &pattern, int count, int timeoutMs) const;
    void MarkLog();

private:
    bool Open(uint16_t port, std::string *error);
    void StopThread();
    void Run();
    void Wake();

    int m_socket = -1;
    int m_wake = -1;   // eventfd: a command may have scheduled a datagram
    uint16_t m_port = 0;
    std::string m_address;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;   // the service and the log
    std::unique_ptr<ConmonService> m_service;
    std::vector<std::string> m_log;
    size_t m_mark = 0;
};
