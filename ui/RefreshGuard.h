#pragma once

#include <functional>
#include <vector>

// The busy mark of the window's refresh slots, which all run on the GUI
// thread. A message box or dialog inside one runs a nested event loop, from
// which another refresh (a signal of the monitoring threads, a click) is
// reached while the first is half done; a lock would wait there on its own
// thread for good. A call that finds the mark held is not run inside the
// other: it is kept and run once the holder has finished, the latest call of
// each site only, since each redraws from the stores as they are then.
class RefreshGuard
{
public:
    class Scope
    {
    public:
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        // False: the mark was held; the caller returns and `again` runs later.
        explicit operator bool() const { return m_entered; }

    private:
        friend class RefreshGuard;
        Scope(RefreshGuard &guard, bool entered) : m_guard(guard), m_entered(entered) {}
        RefreshGuard &m_guard;
        bool m_entered;
    };

    // Takes the mark, or, while it is held, keeps `again` under `site` (one
    // per calling function: __func__) to be run when it is given back.
    Scope Enter(const char *site, std::function<void()> again);
    // Runs `work` under the mark now, or later as Enter keeps it.
    void Run(const char *site, const std::function<void()> &work);

    bool IsHeld() const { return m_held; }

private:
    void Leave();

    bool m_held = false;
    std::vector<std::pair<const char *, std::function<void()>>> m_waiting;
};
