#pragma once

#include <chrono>

// A wake-up that any thread gives to one that waits, either on the wake-up
// alone or on it together with a descriptor of its own (a capture's), for at
// most a time-out. Wake-ups given while nobody waits are kept until a wait
// sees them; the wait that sees them takes them all.
class WakeEvent
{
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent &) = delete;
    WakeEvent &operator=(const WakeEvent &) = delete;

    // Any thread, any time; never blocks.
    void Signal();

    // Waits for a wake-up for at most `timeout`; true when one came.
    bool Wait(std::chrono::milliseconds timeout);

    // What ended a wait on a descriptor and the wake-up. Both may be set;
    // neither after the time-out (or an interrupted wait).
    struct Ready
    {
        bool woken = false;        // a wake-up came, and was taken
        bool descriptor = false;   // the descriptor is readable, hung up or failed
    };
    // Waits until `descriptor` can be read or a wake-up comes, for at most
    // `timeout`. A negative descriptor is not waited on.
    Ready WaitWith(int descriptor, std::chrono::nanoseconds timeout);

private:
    void Take();

    int m_fd = -1;
};
