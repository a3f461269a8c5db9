/*
 * Stands in as the process-wide ISwitchHost from construction to destruction. The test fills the
 * model and firmware tables that the switch layer looks up, and reads back or waits for the events
 * the layer pushes. One mutex guards the tables and the event list, since test and receive thread
 * use them at once.
 */
#pragma once

#include "ISwitchHost.h"

#include <QHash>
#include <QList>

#include <condition_variable>
#include <chrono>
#include <mutex>

// The switch layer's host for these tests: model numbers by MAC (unknown
// MACs are model 0), switches whose firmware update runs, and the event
// records handed over by the receive thread.
class TestSwitchHost : public ISwitchHost
{
public:
    TestSwitchHost() { ISwitchHost::Set(this); }
    ~TestSwitchHost() override
    {
        // A host set after this one stays in place.
        if (ISwitchHost::Get() == this)
            ISwitchHost::Set(nullptr);
    }

    void SetModelNo(const QByteArray &mac, int modelNo)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_models.insert(mac, modelNo);
    }
    void SetFwUpdateRunning(const QByteArray &mac, bool running)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fwRunning.insert(mac, running);
    }
    QList<EventData> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // `count` is the total held since the last ClearEvents, not new arrivals: with two events
    // held, waiting for 2 returns true at once. False means the time ran out first.
    bool WaitForEvents(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_eventArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return m_events.size() >= count; });
    }

    int GetModelNo(const QByteArray &mac) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_models.value(mac, 0);
    }
    bool IsFwUpdateRunning(const QByteArray &mac) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fwRunning.value(mac, false);
    }
    void NotifyFwProgress(int) override {}
    void PushEventData(const EventData &record) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.append(record);
        }
        // Notified after the lock is released, so a woken waiter need not block on the mutex
        // again.
        m_eventArrived.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_eventArrived;
    QHash<QByteArray, int> m_models;
    QHash<QByteArray, bool> m_fwRunning;
    QList<EventData> m_events;
};
