#include "RefreshGuard.h"

#include "DebugLog.h"

#include <utility>

RefreshGuard::Scope::~Scope()
{
    if (m_entered)
        m_guard.Leave();
}

RefreshGuard::Scope RefreshGuard::Enter(const char *site, std::function<void()> again)
{
    if (!m_held) {
        m_held = true;
        return Scope(*this, true);
    }
    TESS_DEBUG("busy: %s runs when the refresh under way ends", site);
    for (auto &waiting : m_waiting) {
        if (waiting.first == site) {
            waiting.second = std::move(again);
            return Scope(*this, false);
        }
    }
    m_waiting.emplace_back(site, std::move(again));
    return Scope(*this, false);
}

void RefreshGuard::Run(const char *site, const std::function<void()> &work)
{
    if (const Scope scope = Enter(site, [this, site, work] { Run(site, work); }))
        work();
}

void RefreshGuard::Leave()
{
    m_held = false;
    // Each kept call takes the mark itself; one that meets a box of its own
    // keeps the later ones waiting again, behind it.
    while (!m_held && !m_waiting.empty()) {
        auto next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        next.second();
    }
}
