#include "TerminationSignalClose.h"

#include "DebugLog.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

bool CloseOnTerminationSignals(QWidget *window)
{
    const int descriptor = TerminationSignals::Install();
    if (descriptor < 0) {
        TESS_DEBUG("[ERR] termination signals cannot be caught");
        return false;
    }
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, descriptor] {
        const int number = TerminationSignals::Take(descriptor);
        TESS_DEBUG("signal %d: the window closes", number);
        // A close the window refuses (the user keeps a running snapshot save)
        // leaves the program running, as it does for the user's own close.
        if (window->isVisible() && !window->close())
            return;
        QCoreApplication::quit();
    });
    TESS_DEBUG("SIGTERM, SIGINT and SIGHUP close the window");
    return true;
}
