#pragma once
// Runs a step of a test inside a named network namespace and comes back: a
// socket made there stays there, so a peer on a thread of the test can sit
// on the far end of a veth pair. Needs root.

#include <QString>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

inline bool InNamespace(const QString &netns, const std::function<bool()> &step, QString *error)
{
    const int home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int there = open(("/run/netns/" + netns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    bool ok = false;
    if (home < 0 || there < 0) {
        *error = QStringLiteral("cannot open the namespaces of %1").arg(netns);
    } else if (setns(there, CLONE_NEWNET) != 0) {
        *error = QStringLiteral("cannot enter %1").arg(netns);
    } else {
        ok = step();
        // Staying behind in the namespace would send the rest of the test
        // somewhere else: no way on from there.
        if (setns(home, CLONE_NEWNET) != 0)
            std::abort();
    }
    if (home >= 0)
        close(home);
    if (there >= 0)
        close(there);
    return ok;
}
