#include "COrderedMutex.h"

#include "DebugLog.h"

#include <atomic>
#include <vector>

namespace {

void FatalInversion(int rank, uint32_t heldRanks)
{
    qFatal("Lock order violated: rank %d taken while holding ranks 0x%08X", rank, unsigned(heldRanks));
}

std::atomic<COrderedMutex::ViolationHandler> g_handler{&FatalInversion};

std::vector<std::function<void()>> &AfterUnlockWork()
{
    thread_local std::vector<std::function<void()>> work;
    return work;
}

} // namespace

uint32_t &COrderedMutex::HeldRanks()
{
    thread_local uint32_t held = 0;
    return held;
}

COrderedMutex::ViolationHandler COrderedMutex::SetViolationHandler(ViolationHandler handler)
{
    return g_handler.exchange(handler ? handler : &FatalInversion);
}

void COrderedMutex::AfterUnlock(std::function<void()> work)
{
    if (HeldRanks() == 0) {
        work();
        return;
    }
    AfterUnlockWork().push_back(std::move(work));
}

void COrderedMutex::RunAfterUnlock()
{
    std::vector<std::function<void()>> &queued = AfterUnlockWork();
    if (queued.empty())
        return;
    // Taken out first: a piece of work may lock and unlock again.
    std::vector<std::function<void()>> work;
    work.swap(queued);
    for (const std::function<void()> &w : work)
        w();
}

void COrderedMutex::CheckOrder() const
{
    // Any held rank at or above ours is an inversion (or a second lock of a
    // non-recursive mutex, which would deadlock).
    const uint32_t sameOrLater = ~(Bit() - 1);
    const uint32_t held = HeldRanks();
    if (held & sameOrLater)
        g_handler.load()(m_rank, held);
}
