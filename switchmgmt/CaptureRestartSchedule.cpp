/*
 * Turns failed opens and ends of an open capture into a due time for the next try; callers pass in
 * the time, so no clock is read here.
 */
#include "CaptureRestartSchedule.h"

#include <algorithm>

constexpr std::chrono::milliseconds CaptureRestartSchedule::FirstDelay;
constexpr std::chrono::milliseconds CaptureRestartSchedule::LongestDelay;

void CaptureRestartSchedule::SetDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    m_first = std::max(first, std::chrono::milliseconds(1));
    m_longest = std::max(longest, m_first);
    m_delay = m_first;
}

void CaptureRestartSchedule::Reset()
{
    m_delay = m_first;
    m_quickEnds = 0;
}

void CaptureRestartSchedule::Opened(Clock::time_point now)
{
    // The grown delay stays, since opening alone does not prove that the capture holds.
    m_open = true;
    m_owed = false;
    m_openedAt = now;
}

void CaptureRestartSchedule::OpenFailed(Clock::time_point now)
{
    m_open = false;
    OweAfterDelay(now);
}

void CaptureRestartSchedule::Ended(Clock::time_point now, bool stoppedAnswering)
{
    // A repeated end, or one after Closed, must not double the delay again.
    if (!m_open)
        return;
    // HasHeld needs m_open still true, so this comes before it is cleared.
    if (HasHeld(now))
        Reset();
    else if (stoppedAnswering)
        ++m_quickEnds;
    m_open = false;
    OweAfterDelay(now);
}

void CaptureRestartSchedule::Closed()
{
    m_open = false;
    m_owed = false;
}

bool CaptureRestartSchedule::Holds(Clock::time_point now)
{
    if (!HasHeld(now) || (m_delay == m_first && m_quickEnds == 0))
        return false;
    Reset();
    return true;
}

void CaptureRestartSchedule::OweAfterDelay(Clock::time_point now)
{
    m_owed = true;
    m_owedDelay = m_delay;
    m_dueAt = now + m_delay;
    // The default waits run 1, 2, 4, 8, 16, then 30 s.
    m_delay = std::min(m_delay * 2, m_longest);
}
