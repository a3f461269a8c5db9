#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

// One worker thread with its stop request and running flag, as the Dante
// bridge's threads share them: Start launches the body unless it still runs,
// Stop only asks (the body polls StopRequested), Join waits. The running flag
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
    void Stop() { m_stop = true; }
    void Join();
    // Stop, then Join.
    void Finish();

    bool StopRequested() const { return m_stop.load(); }
    bool IsRunning() const { return m_running.load(); }

private:
    std::thread m_thread;
    std::mutex m_mutex;   // Start and Join
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
};
