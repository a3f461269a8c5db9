#pragma once

#include <algorithm>
#include <chrono>

// How the bridge's ConMon clients find the service again after losing it (a
// restart, a service that was not there yet, a Connect answer that does not
// parse). A Connect or keepalive not answered within AnswerTimeout counts as
// lost, as does a socket error or an error status; the client then connects
// again after a pause that starts at the listener's retry of a refused
// Connect and grows while the service stays silent, so that a missing
// service costs a few wake-ups a second at most.
class ConmonRetry
{
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int FirstDelayMs = 100;
    static constexpr int MaxDelayMs = 3000;
    static constexpr int AnswerTimeoutMs = 2000;
    // A connected client asks this often whether the service still knows
    // it: a restarted service has forgotten its registrations and
    // subscriptions, and says so only when asked.
    static constexpr int KeepaliveMs = 3000;

    // The pause before the next connect; each call makes the following one
    // half as long again, up to MaxDelayMs.
    std::chrono::milliseconds NextDelay()
    {
        const int delay = m_delayMs;
        m_delayMs = std::min(MaxDelayMs, m_delayMs + m_delayMs / 2);
        return std::chrono::milliseconds(delay);
    }
    // The service answered: the next loss starts again at the first delay.
    void Reset() { m_delayMs = FirstDelayMs; }
    // What the next NextDelay gives, without taking it.
    std::chrono::milliseconds Upcoming() const { return std::chrono::milliseconds(m_delayMs); }

    static Clock::time_point After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

private:
    int m_delayMs = FirstDelayMs;
};
