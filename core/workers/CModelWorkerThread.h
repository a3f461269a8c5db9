#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class CModelInfo;

// What the model store's workers share: a stop flag and a restart flag that
// other threads set and the worker polls between steps, and the store they
// work for. The store owns its workers and deletes one only after it ended.
class CModelWorkerThread : public QThread
{
public:
    // The polls of the owner that wait for workers to end sleep this long.
    static constexpr int kTickMs = 10;

    explicit CModelWorkerThread(CModelInfo *owner) : m_owner(owner) {}

    // Asks for an immediate pass and starts the thread when it is idle.
    int UpdateRequest()
    {
        m_restart.store(true, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_runMutex);
            if (isRunning() && !m_leaving) {
                // The loop takes the flag at its next look. Should a stop end
                // this run first, the run goes round again: a selection right
                // after a deselection is read all the same.
                m_pending = true;
                Wake();
                return 0;
            }
        }
        // Idle, or past its last look at the flags and about to end: a new run.
        return Start();
    }

    // Starts a run once the last one has ended; it does nothing more after
    // its last look at the flags, so the wait is short.
    int Start()
    {
        wait();
        {
            std::lock_guard<std::mutex> lock(m_runMutex);
            m_leaving = false;
        }
        start(QThread::InheritPriority);
        return 0;
    }

    // Only a running thread takes note: a request to an idle one is not
    // remembered, so it cannot end the next start at once. A stop overrides
    // the requests made before it.
    int StopRequest()
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        if (isRunning() && !m_leaving) {
            m_stop.store(true, std::memory_order_relaxed);
            m_pending = false;
            Wake();
        }
        return 0;
    }

    // Ends a wait for work early (see WaitForWork).
    void Wake()
    {
        {
            std::lock_guard<std::mutex> lock(m_wakeMutex);
            m_woken = true;
        }
        m_wakeCondition.notify_all();
    }

    // True once the thread has ended (or never ran); everything the run did is
    // then visible to the caller, who may delete the object.
    bool IsEnded()
    {
        if (isRunning())
            return false;
        // Pairs with the release at the end of the run: the thread's own end
        // hand-off goes through the toolkit's locks, which sanitizers miss.
        (void)m_endMark.load(std::memory_order_acquire);
        {
            // The run's last step unlocks this mutex: taken here, that unlock
            // is behind us before the caller deletes the object.
            std::lock_guard<std::mutex> lock(m_runMutex);
        }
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
    // Waits up to `ms` milliseconds (without limit when negative), ending
    // early at a stop or restart request or a Wake(). The loops wait here
    // for their next pass instead of waking on a short tick.
    void WaitForWork(qint64 ms)
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        auto due = [this] { return m_woken || IsStopped() || IsRestarted(); };
        if (ms < 0)
            m_wakeCondition.wait(lock, due);
        else
            m_wakeCondition.wait_for(lock, std::chrono::milliseconds(ms), due);
        m_woken = false;
    }
    // One run of the worker's loop, until a stop or, for a worker that ends
    // by itself, its last pass.
    virtual void RunLoop() = 0;

private:
    void run() final
    {
        do
            RunLoop();
        while (!LeaveRun());
    }
    // After each loop: true when the run ends (the object can be started
    // again, and this run's end is marked); false when a request came after
    // the stop, and the loop runs again with the stop cleared.
    bool LeaveRun()
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_stop.store(false, std::memory_order_relaxed);
        if (m_pending) {
            m_pending = false;
            return false;
        }
        m_leaving = true;
        m_endMark.fetch_add(1, std::memory_order_release);
        return true;
    }

protected:
    // For a worker that ends by itself after its passes: whether a request
    // came in during the last one (the requests up to here are all taken).
    bool AnotherPass()
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        m_pending = false;
        return m_restart.load(std::memory_order_relaxed) && !m_stop.load(std::memory_order_relaxed);
    }

    CModelInfo *const m_owner;
    std::atomic<bool> m_stop{false};
    // Set from construction, so the first loop after a start acts at once.
    std::atomic<bool> m_restart{true};

private:
    std::atomic<unsigned> m_endMark{0};
    std::mutex m_runMutex;
    // Under m_runMutex: the run is past its last look at the flags; a
    // request came while it ran.
    bool m_leaving = false;
    bool m_pending = false;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;   // under m_wakeMutex
};
