#pragma once

#include <QThread>

#include <atomic>
#include <mutex>

class CModelInfo;

// What the model store's workers share: a stop flag and a restart flag that
// other threads set and the worker polls between steps, and the store they
// work for. The store owns its workers and deletes one only after it ended.
class CModelWorkerThread : public QThread
{
public:
    // The workers' loops sleep this long between looks at their flags.
    static constexpr int kTickMs = 10;

    explicit CModelWorkerThread(CModelInfo *owner) : m_owner(owner) {}

    // Asks for an immediate pass and starts the thread when it is idle.
    int UpdateRequest()
    {
        m_restart.store(true, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_runMutex);
            if (isRunning() && !m_stop.load(std::memory_order_relaxed) && !m_leaving)
                return 0;   // the loop takes the flag at its next look
        }
        // A run that is ending (a stop it has not acted on yet, or past its
        // last look at the flags) would take the request with it: a selection
        // right after a deselection would never be read. Wait for that end
        // (one facade call at most), then start a new run.
        wait();
        {
            std::lock_guard<std::mutex> lock(m_runMutex);
            m_leaving = false;
        }
        start(QThread::InheritPriority);
        return 0;
    }

    // Only a running thread takes note: a request to an idle one is not
    // remembered, so it cannot end the next start at once.
    int StopRequest()
    {
        if (isRunning())
            m_stop.store(true, std::memory_order_relaxed);
        return 0;
    }

    // True once the thread has ended (or never ran); everything run() did is
    // then visible to the caller, who may delete the object.
    bool IsEnded()
    {
        if (isRunning())
            return false;
        // Pairs with the release at the end of run(): the thread's own end
        // hand-off goes through the toolkit's locks, which sanitizers miss.
        (void)m_endMark.load(std::memory_order_acquire);
        wait();
        return true;
    }

    const std::atomic<bool> *StopFlag() const { return &m_stop; }
    const std::atomic<bool> *RestartFlag() const { return &m_restart; }

protected:
    bool IsStopped() const { return m_stop.load(std::memory_order_relaxed); }
    bool IsRestarted() const { return m_restart.load(std::memory_order_relaxed); }
    // Clears the restart flag and tells whether it was set.
    bool TakeRestart() { return m_restart.exchange(false, std::memory_order_relaxed); }
    // The last step of every run(): the object can be started again, and
    // this run's end is marked.
    void ClearStopFlag()
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_stop.store(false, std::memory_order_relaxed);
        m_leaving = true;
        m_endMark.fetch_add(1, std::memory_order_release);
    }
    // For a worker that ends by itself after its passes: whether a request
    // came in during the last one. When none did, the run is on its way out
    // and a later request starts a new one.
    bool AnotherPass()
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        if (m_restart.load(std::memory_order_relaxed) && !m_stop.load(std::memory_order_relaxed))
            return true;
        m_leaving = true;
        return false;
    }

    CModelInfo *const m_owner;
    std::atomic<bool> m_stop{false};
    // Set from construction, so the first loop after a start acts at once.
    std::atomic<bool> m_restart{true};

private:
    std::atomic<unsigned> m_endMark{0};
    std::mutex m_runMutex;
    bool m_leaving = false;   // under m_runMutex
};
