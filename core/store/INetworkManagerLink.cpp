/*
 * Keeps one process-wide link pointer, not owned here, in an atomic shared between threads.
 */
#include "INetworkManagerLink.h"

#include <atomic>

static std::atomic<INetworkManagerLink *> s_link{nullptr};

void SetNetworkManagerLink(INetworkManagerLink *link)
{
    s_link.store(link);
}

INetworkManagerLink *GetNetworkManagerLink()
{
    return s_link.load();
}
