#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

// A std::mutex with a rank. The network manager takes several of its mutexes
// at once and must always take them in one order; in debug builds every lock
// checks that the calling thread holds no mutex of the same or a later rank,
// and reports an inversion through the violation handler (by default a fatal
// error, so a test that inverts the order fails at the spot).
//
// It offers lock and unlock only, so std::lock_guard and std::unique_lock work
// but std::scoped_lock over several of them (which may lock in any order)
// does not compile.
class COrderedMutex
{
public:
    using ViolationHandler = void (*)(int rank, uint32_t heldRanks);

    explicit COrderedMutex(int rank) : m_rank(rank) {}
    COrderedMutex(const COrderedMutex &) = delete;
    COrderedMutex &operator=(const COrderedMutex &) = delete;

    void lock()
    {
#ifndef NDEBUG
        CheckOrder();
#endif
        m_mutex.lock();
        HeldRanks() |= Bit();
    }
    void unlock()
    {
        HeldRanks() &= ~Bit();
        m_mutex.unlock();
        if (HeldRanks() == 0)
            RunAfterUnlock();
    }

    // Runs `work` in the calling thread once it holds none of these mutexes:
    // at once when it holds none now, else right after its last unlock, in
    // the order given. The debug dumps of the lists handled under the locks
    // are written so: the formatting of thousands of lines would otherwise
    // keep every other thread of the manager waiting.
    static void AfterUnlock(std::function<void()> work);

    // Ranks (bit n for rank n) that the calling thread holds now.
    static uint32_t HeldByThisThread() { return HeldRanks(); }
    // Replaces the handler; returns the previous one. Tests use it to watch
    // the check itself.
    static ViolationHandler SetViolationHandler(ViolationHandler handler);
    // Whether the order is checked in this build.
    static constexpr bool IsChecked()
    {
#ifndef NDEBUG
        return true;
#else
        return false;
#endif
    }

private:
    uint32_t Bit() const { return uint32_t(1) << m_rank; }
    void CheckOrder() const;
    static uint32_t &HeldRanks();
    static void RunAfterUnlock();

    std::mutex m_mutex;
    const int m_rank;
};
