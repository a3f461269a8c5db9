#pragma once

#include "ConnectInfo.h"
#include "TermConnectInfo.h"

#include <QList>
#include <QThread>

#include <atomic>

class CSnapshot;

// The save's network pass: reads every switch's terminals afresh, on copies
// of the network manager's lists (which it leaves unchanged), and reports to
// its CSnapshot through NotifySnapSaveNetworkUpdateComplete. The result lists
// are written only by the pass and read by the GUI thread after the signal.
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

protected:
    void run() override;

private:
    int UpdateTermConnectInfo(QList<QByteArray> &parentsDone, QList<ConnectInfo> &connects,
                              QList<TermConnectInfo> &terms);
    void StopAndWait();

    CSnapshot *m_owner;
    std::atomic<bool> m_stop{false};
    QList<ConnectInfo> m_connectList;
    QList<TermConnectInfo> m_termList;
};
