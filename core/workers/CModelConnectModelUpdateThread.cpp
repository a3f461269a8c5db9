/*
 * Reads the devices connected to one target MAC, pass by pass. A request stores its target under a
 * mutex and then goes to the base class; each pass fetches the target afresh, and AnotherPass()
 * decides whether one more follows.
 */
#include "CModelConnectModelUpdateThread.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "ConnectInfo.h"
#include "DebugLog.h"
#include "IMainWindow.h"

int CModelConnectModelUpdateThread::UpdateRequest(const QByteArray &mac)
{
    {
        std::lock_guard<std::mutex> lock(m_targetMutex);
        // Stored before the request is raised, so the pass it triggers finds the new MAC.
        m_target = mac;
    }
    return CModelWorkerThread::UpdateRequest();
}

QByteArray CModelConnectModelUpdateThread::Target()
{
    std::lock_guard<std::mutex> lock(m_targetMutex);
    return m_target;
}

void CModelConnectModelUpdateThread::RunLoop()
{
    if (!IsStopped()) {
        do {
            TESS_DEBUG("@@ [Execute] ModelConnectModelUpdateThread @@@@@");
            // Taken before the target is read: a later request sets the flag again and cuts this
            // pass short, so it is not lost.
            TakeRestart();
            RunPass(Target());
        } while (AnotherPass());
    }
}

void CModelConnectModelUpdateThread::RunPass(const QByteArray &target)
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    if (!manager)
        return;
    QList<ConnectInfo> connects;
    manager->GetConnectInfo(target, connects);
    for (const ConnectInfo &entry : qAsConst(connects)) {
        if (IsStopped() || IsRestarted())
            return;
        const QByteArray mac = entry.GetMacAddr();
        switch (m_owner->GetModelType(mac)) {
        case ModelTypeSwitch:
            m_owner->GetSwCommonInfo(StopFlag(), RestartFlag(), mac);
            m_owner->GetSwDetailInfo(StopFlag(), RestartFlag(), mac);
            // Uses the target, not the connected switch just read.
            manager->UpdateTermConnectInfo(*StopFlag(), *RestartFlag(), target);
            break;
        case ModelTypeDante:
            m_owner->GetDanteCommonInfo(StopFlag(), RestartFlag(), mac);
            m_owner->GetDanteDetailInfo(StopFlag(), RestartFlag(), mac);
            break;
        default:
            break;
        }
    }
}
