/*
 * Answers the switch layer's questions from tables a test fills beforehand, and keeps what that
 * layer reports so the test can read it back. Tables, reports and the query counter share one
 * mutex, so the test thread and a receive thread can use the object together. An event goes from
 * PushEventData into the list and wakes WaitForEvents; Events then returns a copy.
 */
#pragma once

#include "ISwitchHost.h"

#include <QHash>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The switch layer's host for tests: model numbers by MAC (unknown MACs are
// model 0), a set of MACs whose firmware update runs, the progress reports
// received and the event records handed over by the receive thread. Constructing one installs it; destroying it removes it.
class FakeSwitchHost : public ISwitchHost
{
public:
    FakeSwitchHost() { ISwitchHost::Set(this); }
    ~FakeSwitchHost() override
    {
        // If another host has been installed since, it stays installed.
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
        m_running.insert(mac, running);
    }
    QList<int> Progress() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_progress;
    }
    int ModelQueries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_modelQueries;
    }
    QList<EventData> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void ClearEvents()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }
    // Counts events held since the last ClearEvents, so ones that arrived before the call count
    // too. True as soon as there are at least count of them, false if the timeout ends first.
    bool WaitForEvents(int count, int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_eventArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                       [&] { return m_events.size() >= count; });
    }

    int GetModelNo(const QByteArray &mac) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Lookups of unknown MACs are counted as well.
        ++m_modelQueries;
        return m_models.value(mac, 0);
    }
    bool IsFwUpdateRunning(const QByteArray &mac) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_running.value(mac, false);
    }
    void NotifyFwProgress(int bytes) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress.append(bytes);
    }
    void PushEventData(const EventData &record) override
    {
        {
            // The inner scope releases the mutex before the notify, so a woken waiter can take it
            // at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_events.append(record);
        }
        m_eventArrived.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_eventArrived;
    QHash<QByteArray, int> m_models;
    QHash<QByteArray, bool> m_running;
    QList<int> m_progress;
    QList<EventData> m_events;
    int m_modelQueries = 0;
};
