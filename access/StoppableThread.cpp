/*
 * Runs one restartable worker at a time; the mutex keeps launching and joining from touching the
 * thread object together.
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
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_running = false;
    });
}

void StoppableThread::Join()
{
    // Held through the wait, so a Start from another thread blocks until the body has ended.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_thread.joinable())
        m_thread.join();
}

void StoppableThread::Finish()
{
    Stop();
    Join();
}
