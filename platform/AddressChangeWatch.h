#pragma once

#include <atomic>

// A wait for changes of the PC's IPv4 address table (an address added to or
// removed from any adapter) that another thread can cancel at once.
class AddressChangeWatch
{
public:
    enum EWait {
        kChanged,     // `changes` address messages came in (at least one)
        kCancelled,   // Cancel was called; every later wait returns this too
        kFailed,      // the source failed; reopen it before the next wait
    };

    AddressChangeWatch();
    ~AddressChangeWatch();
    AddressChangeWatch(const AddressChangeWatch &) = delete;
    AddressChangeWatch &operator=(const AddressChangeWatch &) = delete;

    // Opens the change source (closing one still open); false when it cannot.
    bool Open();
    void Close();
    // Blocks until address changes arrive, Cancel is called or the source
    // fails. A change notice the system dropped for lack of buffer room
    // counts as one change.
    EWait Wait(int &changes);
    // Blocks for `ms` milliseconds or until Cancel; false when cancelled.
    bool Sleep(int ms);
    // Any thread, any time.
    void Cancel();
    bool IsCancelled() const { return m_cancelled.load(); }
    // True while a change source is open: changes from then on are seen.
    bool IsOpen() const { return m_socket.load() >= 0; }

private:
    // Used by the waiting thread; atomic because the owner's destructor closes
    // what is left after a join the thread checker cannot see.
    std::atomic<int> m_socket{-1};
    int m_cancelFd = -1;    // eventfd, written once by Cancel
    std::atomic<bool> m_cancelled{false};
};
