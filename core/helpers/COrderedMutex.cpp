#include "COrderedMutex.h"

#include "DebugLog.h"

#include <atomic>

namespace {

void FatalInversion(int rank, uint32_t heldRanks)
{
    qFatal("Lock order violated: rank %d taken while holding ranks 0x%08X", rank, unsigned(heldRanks));
}

std::atomic<COrderedMutex::ViolationHandler> g_handler{&FatalInversion};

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

void COrderedMutex::CheckOrder() const
{
    // Any held rank at or above ours is an inversion (or a second lock of a
    // non-recursive mutex, which would deadlock).
    const uint32_t sameOrLater = ~(Bit() - 1);
    const uint32_t held = HeldRanks();
    if (held & sameOrLater)
        g_handler.load()(m_rank, held);
}
