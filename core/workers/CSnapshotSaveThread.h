#pragma once

#include "ConnectInfo.h"
#include "TermConnectInfo.h"

#include <QList>
#include <QThread>

#include <atomic>
#include <mutex>

class CSnapshot;

// The save's network pass: reads every switch's terminals afresh, on copies
// of the network manager's lists (which it leaves unchanged), and reports to
// its CSnapshot through NotifySnapSaveNetworkUpdateComplete. The result lists
// are written by the pass and read by the GUI thread after the signal; a
// mutex of their own makes that hand-over visible to ThreadSanitizer, which
// does not see the locks inside Qt's event queue.
class CSnapshotSaveThread : public QThread
{
public:
    explicit CSnapshotSaveThread(CSnapshot *owner);
    ~CSnapshotSaveThread() override;

    // Stops a running pass and waits for it, then starts a new one.
    int SetStartThread();
    // Stops a running pass and waits for it.
    int SetStopThread();
    // Sets the stop flag while the pass runs; returns at once.
    int StopRequest();

    int GetConnectInfoList(QList<ConnectInfo> &list);
    int GetTermConnectInfoList(QList<TermConnectInfo> &list);

    // 0, or -1 when a stop request or a failed terminal read ended the pass
    // (the result lists are then empty).
    int ExecNetworkUpdate();

    // For the completion, in the GUI thread: true once for the latest pass
    // after it has ended, with its outcome in `ok`. A completion that arrives
    // after a newer pass started belongs to results that are gone (the new
    // pass empties them first) and gets false: the newer one's completion
    // follows.
    bool TakeFinishedPass(bool &ok);

protected:
    void run() override;

private:
    int UpdateTermConnectInfo(QList<QByteArray> &parentsDone, QList<ConnectInfo> &connects,
                              QList<TermConnectInfo> &terms);
    void StopAndWait();

    CSnapshot *m_owner;
    std::atomic<bool> m_stop{false};
    std::mutex m_resultMutex;
    // The end of run() and the destructor meet under this mutex, so that
    // ThreadSanitizer sees the thread's last writes happen before the
    // deletion (Qt's own "finished" hand-over is invisible to it).
    std::mutex m_endMutex;
    QList<ConnectInfo> m_connectList;
    QList<TermConnectInfo> m_termList;
    // Pass numbers: started ones counted by SetStartThread; the last ended one
    // and its outcome under m_resultMutex.
    std::atomic<unsigned> m_startedPass{0};
    unsigned m_finishedPass = 0;
    bool m_finishedOk = false;
    bool m_finishedTaken = true;
};
