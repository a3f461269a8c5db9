#pragma once

#include "DanteDeviceModel.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A Dante device's ARC service on a UDP socket of its own: answers each
// request from the port it listens on (or, with the WrongPort fault, from a
// second socket), echoing sequence and opcode, and keeps the requests it got
// so that a test can check what was asked in which order.
class DanteDevicePeer
{
public:
    struct Request
    {
        uint16_t version = 0;
        uint16_t length = 0;
        uint16_t sequence = 0;
        uint16_t opcode = 0;
        std::vector<uint8_t> bytes;
    };

    explicit DanteDevicePeer(DanteDeviceModel model);
    ~DanteDevicePeer();
    DanteDevicePeer(const DanteDevicePeer &) = delete;
    DanteDevicePeer &operator=(const DanteDevicePeer &) = delete;

    // ipv4 in host order; port 0 takes a free one.
    bool Start(uint32_t ipv4, uint16_t port, std::string *error);
    void Stop();
    uint16_t Port() const { return m_port; }
    uint16_t WrongPort() const { return m_wrongPort; }

    std::vector<Request> Requests() const;
    void ClearRequests();
    void SetFault(uint16_t opcode, DanteDeviceModel::Fault fault);
    void SetModel(const DanteDeviceModel &model);

private:
    void Run();

    mutable std::mutex m_mutex;
    DanteDeviceModel m_model;
    std::vector<Request> m_requests;
    unsigned m_capabilitiesCount = 0;
    int m_socket = -1;
    int m_wrongSocket = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    uint16_t m_wrongPort = 0;
    std::thread m_thread;
};
