#pragma once

#include "CWinPcapController.h"

#include <QDeadlineTimer>
#include <QThread>

// Until the controller's adapter watch has made its first pass, which reopens
// the capture once (a search or request sent before it could lose its
// replies), and the capture is open again; false after `timeoutMs`.
inline bool WaitForAdapterWatch(CWinPcapController &controller, int timeoutMs)
{
    QDeadlineTimer bound(timeoutMs);
    while (controller.AdapterWatchPasses() < 1 || !controller.Link().IsCaptureOpen()) {
        if (bound.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
