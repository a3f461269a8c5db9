#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// What every worker thread of the network manager has: a stop flag and a
// restart flag that other threads set and the worker polls between steps, and
// the key the manager finds it by (a device MAC, for port jobs also a port).
// The manager owns its workers and deletes each one only after it has ended.
class CNetmngWorkerThread : public QThread
{
public:
    explicit CNetmngWorkerThread(const QByteArray &mac = QByteArray(), int port = 0, bool restart = false)
        : m_mac(mac), m_port(port), m_restart(restart)
    {
    }

    // Sets the stop flag only while the thread runs; run() clears it when it
    // ends, so the object can be started again. A thread waiting for work
    // wakes at once.
    int StopRequest()
    {
        {
            std::lock_guard<std::mutex> lock(m_startMutex);
            if (isRunning())
                m_stop = true;
        }
        Wake();
        return 0;
    }

    // Starts a run unless one is under way, like QThread::start. A stop
    // request that came after the last run's final look at its flags, while
    // it was still on its way out, was meant for that run: it must not end
    // this one at once.
    int Start()
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        if (isRunning())
            return 0;
        wait();
        m_stop = false;
        start(QThread::InheritPriority);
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

    QByteArray GetMacAddr() const { return m_mac; }
    int GetPort() const { return m_port; }

    bool IsStopRequested() const { return m_stop; }

    // True once the thread has ended (or never ran); everything run() did is
    // then visible to the caller, who may delete the object.
    bool IsEnded()
    {
        if (isRunning())
            return false;
        // Pairs with the release in ClearStopFlag; the thread's own end hand-off
        // goes through the toolkit's locks, which sanitizers cannot see.
        (void)m_endMark.load(std::memory_order_acquire);
        wait();
        return true;
    }

protected:
    // Waits up to `ms` milliseconds (without limit when negative) and ends
    // early at a stop request or a Wake(); a Wake() that came while the
    // thread was busy ends the next wait at once. Loops that have nothing to
    // do wait here instead of waking on a short tick.
    void WaitForWork(int ms)
    {
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        auto due = [this] { return m_woken || m_stop.load(); };
        if (ms < 0)
            m_wakeCondition.wait(lock, due);
        else
            m_wakeCondition.wait_for(lock, std::chrono::milliseconds(ms), due);
        m_woken = false;
    }
    // Waits up to `ms` milliseconds, ending early only at a stop request.
    void SleepUnlessStopped(int ms)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_wakeCondition.wait_until(lock, until, [this] { return m_stop.load(); });
    }

    // The last step of every run(): clears the stop flag, so the object can
    // be started again, and marks the end of this run.
    void ClearStopFlag()
    {
        m_stop = false;
        m_endMark.fetch_add(1, std::memory_order_release);
    }

    const QByteArray m_mac;
    const int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_restart;

private:
    std::atomic<unsigned> m_endMark{0};
    // Makes a stop request and a new start exclusive (see Start).
    std::mutex m_startMutex;
    std::mutex m_wakeMutex;
    std::condition_variable m_wakeCondition;
    bool m_woken = false;   // under m_wakeMutex
};
