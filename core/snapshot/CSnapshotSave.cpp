// Saving the snapshot (at once, or after a fresh terminal read on the save
// thread), clearing it, and reading it after File Open and at start-up.
#include "CSnapshot.h"

#include "CNetworkManager.h"
#include "CSnapshotSaveThread.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "INetworkManagerLink.h"
#include "IMainWindow.h"

namespace {

QByteArray ZeroMac()
{
    return QByteArray(6, '\0');
}

int DeleteEvent(int code)
{
    INetworkManagerLink *link = GetNetworkManagerLink();
    return link ? link->DeleteEventInfo(ZeroMac(), code, 0) : 0;
}

// The comparison's cautions belong to the snapshot they were made against;
// the comparison with the new one raises its own.
int DeleteCompareCautions()
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    return manager ? manager->DeleteNetworkCautionInfoListSnapEvent(nullptr) : 0;
}

int RecomputeComparison()
{
    INetworkManagerLink *link = GetNetworkManagerLink();
    return link ? link->UpdateNetworkInfo() : 0;
}

void EmitSaveComplete()
{
    TESS_DEBUG("** [Emit] NotifySnapshotFileSaveComplete *****");
    if (const auto window = IMainWindow::GetMainWindow())
        window->NotifySnapshotFileSaveComplete();
}

} // namespace

void CSnapshot::CreateSaveThread()
{
    m_saveThread = new CSnapshotSaveThread(this);
    // Emitted on the save thread; the completion runs in the GUI thread.
    connect(this, &CSnapshot::NotifySnapSaveNetworkUpdateComplete, this, &CSnapshot::emitExecSnapshotSave);
}

void CSnapshot::ReleaseSaveThread()
{
    if (!m_saveThread)
        return;
    TESS_DEBUG("****** !!!!! [CSnapshot] Destructor Memory leak Guard. Line:%d !!!!! *****", __LINE__);
    // Deleting a thread that still runs would crash the program; the
    // window's shutdown poll normally ended it before.
    m_saveThread->SetStopThread();
    delete m_saveThread;
    m_saveThread = nullptr;
}

void CSnapshot::SaveThreadResult(QList<ConnectInfo> &connections, QList<Terminal> &terminals)
{
    if (!m_saveThread)
        return;
    m_saveThread->GetConnectInfoList(connections);
    QList<TermConnectInfo> terms;
    m_saveThread->GetTermConnectInfoList(terms);
    for (const TermConnectInfo &t : qAsConst(terms))
        terminals.append({ConnectInfo(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr()), 1});
}

void CSnapshot::Dispatch(int mask, const QString &reason)
{
    if (m_services.sendNotifyRequest) {
        m_services.sendNotifyRequest(mask, reason);
        return;
    }
    if (INetworkManagerLink *link = GetNetworkManagerLink())
        link->SendNotifyRequest(mask, reason);
}

int CSnapshot::DeleteSnapFileEvent()
{
    return DeleteEvent(EventSnapNoFile) | DeleteEvent(EventSnapFileInvalid) | DeleteEvent(EventSnapFileBadValues)
        | DeleteEvent(EventSnapFileDuplicateMac);
}

int CSnapshot::NotifyNetworkSnapshotSave(bool update)
{
    if (!m_saveThread || m_saveThread->isRunning())
        return -1;
    int mask = RegistEvent(EventSnapSaveStart);
    if (update) {
        mask |= RegistEvent(EventSnapSaveRefreshing);
        m_saveThread->SetStartThread();
    } else {
        ExecSnapshotSave(0, true);
    }
    Dispatch(mask, QStringLiteral("Save Snapshot File.(Start)"));
    return 0;
}

void CSnapshot::emitExecSnapshotSave(bool bUpdateRet)
{
    bool ok = bUpdateRet;
    if (m_saveThread && !m_saveThread->TakeFinishedPass(ok)) {
        TESS_DEBUG("Completion of an earlier save pass dropped.");
        return;
    }
    ExecSnapshotSave(1, ok);
}

int CSnapshot::ExecSnapshotSave(int mode, bool ok)
{
    if (!ok) {
        m_saveFailure.clear();   // nothing was written, so nothing failed to be
        int mask = RegistEvent(EventSnapSaveFailed);
        mask |= DeleteEvent(EventSnapSaveRefreshing);
        Dispatch(mask, QStringLiteral("Save Snapshot File.(Cancel)"));
        EmitSaveComplete();
        return -1;
    }
    int mask = DeleteEvent(EventSnapSaveRefreshing);
    const int written = SaveSnapshotFile(mode);
    if (written != kOk) {
        // Read back, the file would bring the old snapshot's comments, or none
        // at all, in place of what the user typed since. The file is as it
        // was, so the snapshot in memory stays too, and with it the cautions
        // and the comparison made against it; the window tells the user why.
        mask |= RegistEvent(EventSnapSaveFailed);
        Dispatch(mask, QStringLiteral("Save Snapshot File."));
        EmitSaveComplete();
        return 0;
    }
    mask |= RegistEvent(EventSnapSaveWritten);
    mask |= DeleteSnapFileEvent();
    mask |= DeleteCompareCautions();
    const int read = ReadSnapshotFile();
    if (read != kOk)
        mask |= RegistReadResultEvent(read);
    mask |= RecomputeComparison();
    Dispatch(mask, QStringLiteral("Save Snapshot File."));
    EmitSaveComplete();
    return 0;
}

int CSnapshot::ClearSnapShotData(QString reason)
{
    {
        std::lock_guard<std::mutex> lock(m_connectMutex);
        m_snapConnectList.clear();
    }
    {
        std::lock_guard<std::mutex> lock(m_commentMutex);
        m_commentList.clear();
    }
    if (m_saveThread)
        m_saveThread->SetStopThread();
    const int mask = DeleteSnapFileEvent() | DeleteCompareCautions() | RecomputeComparison();
    Dispatch(mask, reason);
    return 0;
}

int CSnapshot::NotifyNetworkIFChange()
{
    return ClearSnapShotData(QStringLiteral("Network IF Change."));
}

int CSnapshot::NotifyNewClicked()
{
    return ClearSnapShotData(QStringLiteral("New Clicked"));
}

int CSnapshot::NotifyOpenClicked()
{
    int mask = DeleteSnapFileEvent() | DeleteCompareCautions();
    const int read = ReadSnapshotFile();
    if (read != kOk)
        mask |= RegistReadResultEvent(read);
    mask |= RecomputeComparison();
    Dispatch(mask, QStringLiteral("Read Snapshot File."));
    return read;
}

int CSnapshot::InitSnapshot()
{
    const int read = ReadSnapshotFile();
    const int mask = read != kOk ? RegistReadResultEvent(read) : 0;
    Dispatch(mask, QStringLiteral("Read Snapshot File."));
    return read;
}

int CSnapshot::GetSnapshotSaveThreadRunning()
{
    return m_saveThread && m_saveThread->isRunning() ? 1 : 0;
}

int CSnapshot::EndSnapshotSaveThread()
{
    if (m_saveThread)
        m_saveThread->StopRequest();
    return 0;
}

bool CSnapshot::IsFinishAllThread()
{
    if (!m_saveThread)
        return true;
    if (m_saveThread->isRunning()) {
        TESS_DEBUG("[CSnapshot] Thread End Flg : 0x%08X", 0u);
        return false;
    }
    delete m_saveThread;
    m_saveThread = nullptr;
    return true;
}
