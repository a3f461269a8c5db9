#pragma once

#include "ISwitchHost.h"

#include <QHash>
#include <mutex>

// The switch layer's host for tests: model numbers by MAC (unknown MACs are
// model 0), a set of MACs whose firmware update runs, and the progress
// reports received. Constructing one installs it; destroying it removes it.
class FakeSwitchHost : public ISwitchHost
{
public:
    FakeSwitchHost() { ISwitchHost::Set(this); }
    ~FakeSwitchHost() override
    {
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

    int GetModelNo(const QByteArray &mac) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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

private:
    mutable std::mutex m_mutex;
    QHash<QByteArray, int> m_models;
    QHash<QByteArray, bool> m_running;
    QList<int> m_progress;
    int m_modelQueries = 0;
};
