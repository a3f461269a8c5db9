/*
 * Turns a termination signal into an ordinary window close. The signal layer supplies a
 * descriptor, and a notifier on it runs the handler from the event loop, where calling widgets is
 * allowed, unlike in a signal handler. The handler takes the signal number, tries the close and
 * quits unless the window refuses.
 */
#include "TerminationSignalClose.h"

#include "DebugLog.h"
#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <utility>

namespace {

// Which signals close the window, and which were left ignored at start.
QString CaughtSignalsLine()
{
    const std::pair<int, const char *> names[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    QStringList caught, ignored;
    for (const auto &signal : names)
        (TerminationSignals::Caught(signal.first) ? caught : ignored).append(QLatin1String(signal.second));
    // Needs a non-empty list, since takeLast has nothing to take otherwise; both uses check first.
    // It works on its own copy, so the size that picks "closes" or "close" is still whole. With
    // SIGHUP ignored the line reads "SIGTERM and SIGINT close the window; SIGHUP left ignored".
    auto list = [](QStringList words) {
        const QString last = words.takeLast();
        return words.isEmpty() ? last : words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    };
    QString line = caught.isEmpty() ? QStringLiteral("no signal closes the window")
                                    : list(caught) + (caught.size() == 1 ? QStringLiteral(" closes the window")
                                                                         : QStringLiteral(" close the window"));
    if (!ignored.isEmpty())
        line += QStringLiteral("; ") + list(ignored) + QStringLiteral(" left ignored");
    return line;
}

} // namespace

bool CloseOnTerminationSignals(QWidget *window)
{
    const int descriptor = TerminationSignals::Install();
    if (descriptor < 0) {
        TESS_DEBUG("[ERR] termination signals cannot be caught");
        return false;
    }
    // As the window's child, the notifier ends with it.
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [window, descriptor] {
        const int number = TerminationSignals::Take(descriptor);
        TESS_DEBUG("signal %d: the window closes", number);
        // A close the window refuses (the user keeps a running snapshot save)
        // leaves the program running, as it does for the user's own close.
        if (window->isVisible() && !window->close())
            return;
        // Reached after an accepted close, or directly when the window is not visible.
        QCoreApplication::quit();
    });
    TESS_DEBUG("%s", qPrintable(CaughtSignalsLine()));
    return true;
}
