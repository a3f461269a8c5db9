#pragma once

#include <QElapsedTimer>
#include <QtTest>

// Waits in the event loop until `condition` holds, so that the window's
// slots and timers run meanwhile; `took` gets the time it took.
template <class Condition>
bool WaitInEventLoop(Condition condition, int timeoutMs, qint64 *took = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    if (took)
        *took = clock.elapsed();
    return true;
}
