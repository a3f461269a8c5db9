/*
 * Runs a body on a worker thread that can be stopped, woken and started again. m_mutex serialises
 * Start and Join, while m_sleepMutex guards the flags that the body's waits test. Stop only sets a
 * flag and notifies, so Join lasts until the body returns.
 */
#include "StoppableThread.h"

#include <utility>

StoppableThread::~StoppableThread() { Finish(); }

void StoppableThread::Start(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    // The last body has returned but its thread may still be ending.
    if (m_thread.joinable())
        m_thread.join();
    {
        // A Stop or Wake from before this launch is dropped here, or it would end the new body's
        // first wait.
        std::lock_guard<std::mutex> sleepLock(m_sleepMutex);
        m_stop = false;
        m_woken = false;
    }
    m_running = true;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_running = false;
    });
}

void StoppableThread::Stop()
{
    {
        // Under the sleep mutex, so a body between its look and its wait
        // cannot miss the stop.
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_stop = true;
    }
    m_sleepCondition.notify_all();
}

void StoppableThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_woken = true;
    }
    m_sleepCondition.notify_all();
}

bool StoppableThread::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    // The predicate ignores m_woken, so after a Wake the wait resumes for the time left.
    m_sleepCondition.wait_for(lock, duration, [this] { return m_stop.load(); });
    return !m_stop;
}

bool StoppableThread::WaitForWork(const std::chrono::steady_clock::time_point *deadline)
{
    std::unique_lock<std::mutex> lock(m_sleepMutex);
    const auto ready = [this] { return m_stop.load() || m_woken; };
    if (deadline)
        m_sleepCondition.wait_until(lock, *deadline, ready);
    else
        m_sleepCondition.wait(lock, ready);
    // Several Wakes before this point merge into one return, so the body must look for all waiting
    // work.
    m_woken = false;
    return !m_stop;
}

void StoppableThread::Join()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}

void StoppableThread::Finish()
{
    Stop();
    Join();
}
