#pragma once

#include <chrono>

// When the capture is opened again after it could not open or ended: at
// once would start a helper that cannot start (or keeps stopping) over and
// over, so each try waits a delay that doubles from the first to the longest.
// A capture that stays open longer than the longest delay has held: the
// delay starts from the first again. Helpers that stop answering soon after
// they opened, several in a row, keep stopping. Not locked: its
// owner's.
class CaptureRestartSchedule
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds FirstDelay{1000};
    static constexpr std::chrono::milliseconds LongestDelay{30000};
    // Quick ends in a row from which the helper is said to keep stopping.
    static constexpr int KeepsStoppingAfter = 3;

    void SetDelays(std::chrono::milliseconds first, std::chrono::milliseconds longest);
    // The user chose the adapter: whatever went before is forgotten.
    void Reset();

    void Opened(Clock::time_point now);
    void OpenFailed(Clock::time_point now);
    // `stoppedAnswering`: its helper was ended for not answering. Only such
    // ends count towards a helper that keeps stopping; any quick end makes
    // the next try wait longer (an adapter that goes down again and again
    // is no helper at fault).
    void Ended(Clock::time_point now, bool stoppedAnswering);
    // Closed on purpose: nothing is owed.
    void Closed();
    // True once when the open capture has held and the schedule starts again
    // from its first delay.
    bool Holds(Clock::time_point now);

    // A reopen is owed from `DueAt` on.
    bool Owed() const { return m_owed; }
    Clock::time_point DueAt() const { return m_dueAt; }
    // How long the owed reopen waits, from the end or failure that owed it.
    std::chrono::milliseconds OwedDelay() const { return m_owedDelay; }
    bool KeepsStopping() const { return m_quickEnds >= KeepsStoppingAfter; }

private:
    void OweAfterDelay(Clock::time_point now);
    bool HasHeld(Clock::time_point now) const { return m_open && now - m_openedAt >= m_longest; }

    std::chrono::milliseconds m_first = FirstDelay;
    std::chrono::milliseconds m_longest = LongestDelay;
    std::chrono::milliseconds m_delay = FirstDelay;
    std::chrono::milliseconds m_owedDelay{0};
    int m_quickEnds = 0;
    bool m_open = false;
    bool m_owed = false;
    Clock::time_point m_openedAt;
    Clock::time_point m_dueAt;
};
