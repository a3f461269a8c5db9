#pragma once

#include "AddressChangeWatch.h"

#include <QThread>

// Keeps the window's display of the PC's address current: waits, blocked in
// the system, for changes of the PC's IPv4 address table and asks the window
// to refresh the display once per change. The window starts it after its
// start-up and stops it in its destructor.
class CNotifyAddrChangeThread : public QThread
{
public:
    CNotifyAddrChangeThread();
    // Stops and waits for the thread.
    ~CNotifyAddrChangeThread() override;

    // Ends a pending wait at once; the thread then ends. Any thread.
    void RequestStop();
    // For tests: true once the change source is open, so that a change made
    // from then on is told.
    bool IsWatching() const { return m_watch.IsOpen(); }

    // The pause before a failed change source is opened again.
    static constexpr int kRetryMs = 500;

protected:
    void run() override;

private:
    AddressChangeWatch m_watch;
};
