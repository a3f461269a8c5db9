/*
 * Owns one environment, one engine and the devices opened through it, and turns the engine's
 * callbacks into records a test can compare. Opening a device makes the rig its context, which is
 * how the static callbacks find their way back to the object. A test starts work with Query or
 * Update, then runs passes directly or through PumpUntil or Drain, and afterwards reads the
 * changes and completions. The constructor does not stop on failure, so NewResult has to be looked
 * at before the engine is relied on.
 */
#pragma once
// Drives a routing engine as its owner would (collect the sockets, wait,
// process) and records what its devices report: the changed flags of each
// device and every request completion with its result.

#include "dr_devices.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

class RoutingRig
{
public:
    struct Completion {
        dr_device *device;
        aud_error result;
    };

    // Keeps the first failure: the engine is created only when the environment was set up, and
    // m_engine stays null otherwise.
    RoutingRig()
    {
        m_newResult = aud_env_setup(&m_env);
        if (m_newResult == AUD_SUCCESS)
            m_newResult = dr_devices_new(m_env, &m_engine);
        if (m_engine)
            dr_devices_set_context(m_engine, this);
    }
    // The order matters: an engine with open devices refuses to be deleted, so the devices go
    // first, then the engine, then the environment it was made from.
    ~RoutingRig()
    {
        for (dr_device *device : m_devices)
            dr_device_close(device);
        if (m_engine)
            dr_devices_delete(m_engine);
        aud_env_release(m_env);
    }
    // The engine and its devices hold this object's address as their context, so a copy would
    // leave the callbacks writing to the first object.
    RoutingRig(const RoutingRig &) = delete;
    RoutingRig &operator=(const RoutingRig &) = delete;

    aud_error NewResult() const { return m_newResult; }
    dr_devices *Engine() const { return m_engine; }

    // The device is adopted after the open call has returned, so a change reported during that
    // call would not be recorded.
    aud_error Open(const char *name, dr_device **out)
    {
        const aud_error result = dr_device_open(m_engine, name, out);
        if (result == AUD_SUCCESS)
            Adopt(*out);
        return result;
    }
    // Address and port are given in host order. The address is turned to network order here, while
    // the port goes in as it is.
    aud_error OpenFixed(uint32_t ipv4Host, uint16_t port, dr_device **out)
    {
        dr_device_config config = {};
        config.name = "fixed";
        config.num_interfaces = 1;
        config.flags = DR_DEVICE_CONFIG_FIXED_ADDRESSES;
        config.interfaces[0].ipv4 = Net32(ipv4Host);
        config.interfaces[0].port = port;
        const aud_error result = dr_device_open_with_config(m_engine, &config, out);
        if (result == AUD_SUCCESS)
            Adopt(*out);
        return result;
    }
    // Takes the device off the list first, so that the destructor does not close it again. Its
    // recorded changes and completions stay, keyed by a pointer that may then only be compared.
    void Close(dr_device *device)
    {
        for (size_t i = 0; i < m_devices.size(); ++i)
            if (m_devices[i] == device)
                m_devices.erase(m_devices.begin() + long(i));
        dr_device_close(device);
    }

    aud_error Query(dr_device *device, dr_request **request = nullptr)
    {
        return dr_device_query_capabilities(device, &RoutingRig::OnComplete, request);
    }
    aud_error Update(dr_device *device, dr_device_component component, dr_request **request = nullptr)
    {
        return dr_device_update_component(device, &RoutingRig::OnComplete, request, component);
    }

    // One pass: wait at most waitMs for a ready socket, then process.
    aud_error Pass(int waitMs)
    {
        auto *set = new aud_socket_set;
        aud_socket_set_clear(set);
        dr_devices_get_sockets(m_engine, set);
        // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
        const aud_timeval timeout = {uint32_t(waitMs / 1000), uint32_t(waitMs % 1000) * 1000u};
        uint32_t ready = 0;
        aud_error result = aud_socket_set_wait(set, &timeout, &ready);
        // Without a ready socket nothing is processed, and the result is that of the wait.
        if (result == AUD_SUCCESS && ready)
            result = dr_devices_process(m_engine, set);
        delete set;
        m_lastResult = result;
        return result;
    }
    // Passes until done() or timeoutMs; whether done() came true.
    bool PumpUntil(const std::function<bool()> &done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // time-out of 0, and the last pass still counts if it ran over the end.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Pass(10);
        }
        return true;
    }
    // Passes for a while, for what must not happen.
    void Drain(int ms = 100)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            Pass(10);
    }
    aud_error LastResult() const { return m_lastResult; }

    uint32_t Changes(const dr_device *device) const
    {
        auto it = m_changes.find(device);
        return it == m_changes.end() ? 0 : it->second;
    }
    int ChangeCalls(const dr_device *device) const
    {
        auto it = m_changeCalls.find(device);
        return it == m_changeCalls.end() ? 0 : it->second;
    }
    // Forgets the flags and call counts of every device but keeps the completions, so their
    // indexes run on through a test.
    void ClearChanges() { m_changes.clear(), m_changeCalls.clear(); }
    std::vector<Completion> completions;
    int Completed(const dr_device *device) const
    {
        int n = 0;
        for (const Completion &c : completions)
            n += c.device == device ? 1 : 0;
        return n;
    }
    bool Reached(const dr_device *device, dr_device_state state) const { return dr_device_get_state(device) == state; }

    static uint32_t Net32(uint32_t host)
    {
        // Laid out byte by byte, so the result does not depend on the host's byte order:
        // 0x7F000001 is stored as 127, 0, 0, 1.
        const uint8_t b[4] = {uint8_t(host >> 24), uint8_t(host >> 16), uint8_t(host >> 8), uint8_t(host)};
        uint32_t net;
        memcpy(&net, b, 4);
        return net;
    }

private:
    void Adopt(dr_device *device)
    {
        m_devices.push_back(device);
        // The context goes in before the callback, which casts and uses it without a check for
        // null.
        dr_device_set_context(device, this);
        dr_device_set_changed_callback(device, &RoutingRig::OnChanged);
    }
    static void OnChanged(dr_device *device, uint32_t changes)
    {
        auto *self = static_cast<RoutingRig *>(dr_device_get_context(device));
        self->m_changes[device] |= changes;
        self->m_changeCalls[device]++;
    }
    static void OnComplete(dr_device *device, dr_request *, aud_error result)
    {
        auto *self = static_cast<RoutingRig *>(dr_device_get_context(device));
        self->completions.push_back({device, result});
    }

    aud_env *m_env = nullptr;
    dr_devices *m_engine = nullptr;
    aud_error m_newResult = AUD_ERR_INVALIDSTATE;
    aud_error m_lastResult = AUD_SUCCESS;
    std::vector<dr_device *> m_devices;
    std::map<const dr_device *, uint32_t> m_changes;
    std::map<const dr_device *, int> m_changeCalls;
};
