#pragma once

#include "aud_time.h"

#include <QTest>

#include <atomic>
#include <cstdint>

// The Dante library's two clocks in a test's hand while one of these lives:
// time goes on only when the test advances it (both clocks move), and the
// wall clock can be stepped alone, as a time-sync would step it. For tests
// of one thread that run no bridge threads beside.
class SteppedClocks
{
public:
    static constexpr int64_t DaySeconds = 86400;

    SteppedClocks()
    {
        Monotonic() = uint64_t(1000000) * 1000000;
        WallOffset() = int64_t(1700000000 - 1000000) * 1000000;
        aud_time_set_clocks(&ReadWall, &ReadMonotonic);
    }
    ~SteppedClocks() { aud_time_set_clocks(nullptr, nullptr); }
    SteppedClocks(const SteppedClocks &) = delete;
    SteppedClocks &operator=(const SteppedClocks &) = delete;

    // The rows of a test run with the wall clock stepped each way: an int
    // column "step", in seconds.
    static void AddStepRows()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("wall clock back a day") << int(-DaySeconds);
        QTest::newRow("wall clock forward a day") << int(DaySeconds);
    }

    void AdvanceMs(int64_t ms) { Monotonic() += uint64_t(ms) * 1000; }
    void StepWall(int64_t seconds) { WallOffset() += seconds * 1000000; }

private:
    static std::atomic<uint64_t> &Monotonic()
    {
        static std::atomic<uint64_t> micro{0};
        return micro;
    }
    static std::atomic<int64_t> &WallOffset()
    {
        static std::atomic<int64_t> micro{0};
        return micro;
    }
    static aud_error Split(uint64_t micro, aud_timeval *now)
    {
        now->tv_sec = uint32_t(micro / 1000000);
        now->tv_usec = uint32_t(micro % 1000000);
        return AUD_SUCCESS;
    }
    static aud_error ReadMonotonic(aud_timeval *now) { return Split(Monotonic(), now); }
    static aud_error ReadWall(aud_timeval *now) { return Split(uint64_t(int64_t(Monotonic()) + WallOffset()), now); }
};
