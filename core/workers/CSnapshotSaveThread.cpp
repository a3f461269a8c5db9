/*
 * Collects the connected devices and their terminals for a snapshot on a thread of its own. A pass
 * copies the manager's device list, has the terminals of each distinct parent read, and publishes
 * both lists only when the whole walk succeeded. The outcome is then recorded under the pass's
 * number and announced by the owner's signal; callers fetch it with TakeFinishedPass and the lists
 * with the two getters. m_resultMutex guards the lists and the outcome.
 */
#include "CSnapshotSaveThread.h"

#include "CNetworkManager.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "EVrdRet.h"
#include "IMainWindow.h"
#include "MacAddress.h"

CSnapshotSaveThread::CSnapshotSaveThread(CSnapshot *owner) : m_owner(owner) {}

CSnapshotSaveThread::~CSnapshotSaveThread()
{
    // The run's last step holds this mutex, so an unlock still under way is over before the
    // members go.
    std::lock_guard<std::mutex> lock(m_endMutex);
}

void CSnapshotSaveThread::StopAndWait()
{
    if (!isRunning())
        return;
    m_stop = true;
    // A pass stops at the next switch boundary; the wait can last as long as
    // one switch's terminal read.
    while (!wait(10)) {
    }
}

int CSnapshotSaveThread::SetStartThread()
{
    StopAndWait();
    // Counted up only after the old run has ended, so each run reads its own number at its start.
    ++m_startedPass;
    start(QThread::InheritPriority);
    return 0;
}

int CSnapshotSaveThread::SetStopThread()
{
    StopAndWait();
    return 0;
}

int CSnapshotSaveThread::StopRequest()
{
    // An idle thread is not flagged: the flag is cleared only at a run's end, so it would stop the
    // next pass at its first entry.
    if (isRunning())
        m_stop = true;
    return 0;
}

int CSnapshotSaveThread::GetConnectInfoList(QList<ConnectInfo> &list)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    list = m_connectList;
    return 0;
}

int CSnapshotSaveThread::GetTermConnectInfoList(QList<TermConnectInfo> &list)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    list = m_termList;
    return 0;
}

bool CSnapshotSaveThread::TakeFinishedPass(bool &ok)
{
    std::lock_guard<std::mutex> lock(m_resultMutex);
    // Each outcome is handed out once, and only for the latest start. If pass 1 ended untaken and
    // pass 2 has started, 1 != 2 gives false until pass 2 ends.
    if (m_finishedTaken || m_finishedPass != m_startedPass.load())
        return false;
    m_finishedTaken = true;
    ok = m_finishedOk;
    return true;
}

void CSnapshotSaveThread::run()
{
    TESS_DEBUG(">> Start Network Update "
               ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
    const unsigned pass = m_startedPass.load();
    const bool ok = ExecNetworkUpdate() == 0;
    {
        // Recorded before the signal goes out, so that a receiver already finds the outcome of
        // this pass.
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_finishedPass = pass;
        m_finishedOk = ok;
        m_finishedTaken = false;
    }
    TESS_DEBUG("** [Emit] NotifySnapSaveNetworkUpdateComplete *****");
    emit m_owner->NotifySnapSaveNetworkUpdateComplete(ok);
    TESS_DEBUG(">> Complete Network Update "
               ">>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>>");
    std::lock_guard<std::mutex> lock(m_endMutex);
    m_stop = false;
}

int CSnapshotSaveThread::ExecNetworkUpdate()
{
    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        // Emptied first, so after a failed or stopped pass the getters return empty lists, not
        // those of the pass before.
        m_connectList.clear();
        m_termList.clear();
    }
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    QList<ConnectInfo> connects;
    // Without a manager the list stays empty and the pass still counts as successful.
    if (manager)
        manager->GetConnectInfoList(connects);
    QList<TermConnectInfo> terms;
    QList<QByteArray> parentsDone;
    if (UpdateTermConnectInfo(parentsDone, connects, terms) != 0)
        return VRD_ERR_GENERAL;

    {
        std::lock_guard<std::mutex> lock(m_resultMutex);
        m_connectList = connects;
        m_termList = terms;
    }
    if (!TESS_DUMP_ENABLED())
        return 0;
    TESS_DUMP("-- ConnectList(SnapSave NetworkSearch) "
              "----------------------------------------------------------------------");
    if (connects.isEmpty())
        TESS_DUMP(" (none)");
    for (int i = 0; i < connects.size(); ++i) {
        const ConnectInfo &c = connects.at(i);
        TESS_DUMP("[%d] Parent:%s  Port:%02d  MacAddr:%s", i, qUtf8Printable(MacBytesToText(c.GetParentMacAddr())),
                  c.GetPort(), qUtf8Printable(MacBytesToText(c.GetMacAddr())));
    }
    return 0;
}

int CSnapshotSaveThread::UpdateTermConnectInfo(QList<QByteArray> &parentsDone, QList<ConnectInfo> &connects,
                                               QList<TermConnectInfo> &terms)
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    // The loop runs over a copy because the terminal read is handed connects itself, and a change
    // to it must not disturb the iteration.
    const QList<ConnectInfo> walk = connects;
    for (const ConnectInfo &c : walk) {
        if (m_stop)
            return VRD_ERR_GENERAL;
        const QByteArray parent = c.GetParentMacAddr();
        // Devices on the same switch share a parent: three entries with parents A, A, B lead to
        // two reads.
        if (parentsDone.contains(parent))
            continue;
        // A switch whose terminals could not be read would be saved without
        // them, as if they were gone: the save fails instead and the old file
        // stays.
        if (manager && manager->ReadTermConnectInfo(m_stop, parent, connects, terms) != 0) {
            TESS_DEBUG("[ERR] Terminal read failed, snapshot not saved. Parent:%s",
                       qUtf8Printable(MacBytesToText(parent)));
            return VRD_ERR_GENERAL;
        }
        parentsDone.append(parent);
    }
    return 0;
}
