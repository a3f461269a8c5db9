#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread with its stop request and running flag, as the Dante
// bridge's threads share them: Start launches the body unless it still runs,
// Stop asks (the body looks at StopRequested, and a Sleep or WaitForWork
// ends at once), Join waits. The running flag
// is set before the thread exists and cleared after the body has returned, so
// a second Start right after the first launches nothing and IsRunning stays
// true until the body's own clean-up is done.
class StoppableThread
{
public:
    StoppableThread() = default;
    // Stops and joins; an owner whose body uses its other members must Stop
    // and Join in its own destructor first, as those members go before this.
    ~StoppableThread();
    StoppableThread(const StoppableThread &) = delete;
    StoppableThread &operator=(const StoppableThread &) = delete;

    void Start(std::function<void()> body);
    void Stop();
    void Join();
    // Stop, then Join.
    void Finish();

    bool StopRequested() const { return m_stop.load(); }
    bool IsRunning() const { return m_running.load(); }

    // For the body: sleeps for `duration` unless a stop comes first; false
    // once a stop was asked. A Wake does not shorten it.
    bool Sleep(std::chrono::milliseconds duration);
    // For the body: waits until `deadline` (none: until there is work), a
    // Wake or a stop; false once a stop was asked. A Wake given while the
    // body was busy ends the next wait at once, so none is lost.
    bool WaitForWork(const std::chrono::steady_clock::time_point *deadline);
    // There is work for the body: ends its WaitForWork.
    void Wake();

private:
    std::thread m_thread;
    std::mutex m_mutex;   // Start and Join
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCondition;
    bool m_woken = false;   // under m_sleepMutex
};
