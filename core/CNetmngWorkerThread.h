#pragma once

#include <QByteArray>
#include <QThread>

#include <atomic>

// What every worker thread of the network manager has: a stop flag and a
// restart flag that other threads set and the worker polls between steps, and
// the key the manager finds it by (a device MAC, for port jobs also a port).
// The manager owns its workers and deletes each one only after it has ended.
class CNetmngWorkerThread : public QThread
{
public:
    explicit CNetmngWorkerThread(const QByteArray &mac = QByteArray(), int port = 0, bool restart = false)
        : m_mac(mac), m_port(port), m_restart(restart)
    {
    }

    // Sets the stop flag only while the thread runs; run() clears it when it
    // ends, so the object can be started again.
    int StopRequest()
    {
        if (isRunning())
            m_stop = true;
        return 0;
    }

    QByteArray GetMacAddr() const { return m_mac; }
    int GetPort() const { return m_port; }

    bool IsStopRequested() const { return m_stop; }

    // True once the thread has ended (or never ran); everything run() did is
    // then visible to the caller, who may delete the object.
    bool IsEnded()
    {
        if (isRunning())
            return false;
        // Pairs with the release in ClearStopFlag; the thread's own end hand-off
        // goes through the toolkit's locks, which sanitizers cannot see.
        (void)m_endMark.load(std::memory_order_acquire);
        wait();
        return true;
    }
    bool IsRestartRequested() const { return m_restart; }

protected:
    // The last step of every run(): clears the stop flag, so the object can
    // be started again, and marks the end of this run.
    void ClearStopFlag()
    {
        m_stop = false;
        m_endMark.fetch_add(1, std::memory_order_release);
    }

    const QByteArray m_mac;
    const int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_restart;

private:
    std::atomic<unsigned> m_endMark{0};
};
