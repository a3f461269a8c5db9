// The Dante name jobs: one per MAC, listed until the controller worker
// deletes the ended ones.

#include "CModelInfo.h"

#include "CDanteDevNameUpdateThread.h"
#include "CModelWorkerThread.h"
#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "IMainWindow.h"
#include "TermConnectInfo.h"

void CModelInfo::ListDanteDevNameJob(CModelWorkerThread *job)
{
    if (!job)
        return;
    {
        std::lock_guard<std::mutex> lock(m_danteNameMutex);
        m_danteNameJobs.append(job);
    }
    // With no job listed the controller sleeps; it reaps on its 10 ms period
    // only once it knows of one.
    WakeThreadController();
}

int CModelInfo::StartDanteDevNameUpdateThread(const QByteArray &mac)
{
    if (mac.size() != 6)
        return 0;
    bool retry = false;
    {
        std::lock_guard<std::mutex> lock(m_danteNameMutex);
        if (m_danteNameJobMacs.contains(mac) || m_danteNamedMacs.contains(mac))
            return 0;
        retry = m_danteUnnamedMacs.contains(mac);
    }
    if (retry) {
        // The last job found no Dante device behind the MAC; asking again
        // every pass would find none either until the browser knows it.
        CNetworkController *facade = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
        if (!facade || facade->GetDanteLinkState(reinterpret_cast<const unsigned char *>(mac.constData())) == 0)
            return 0;
    }
    {
        std::lock_guard<std::mutex> lock(m_danteNameMutex);
        // Another thread may have started one meanwhile.
        if (m_danteNameJobMacs.contains(mac) || m_danteNamedMacs.contains(mac))
            return 0;
        m_danteUnnamedMacs.remove(mac);
        auto *job = new CDanteDevNameUpdateThread(this, mac);
        m_danteNameJobMacs.insert(mac);
        m_danteNameJobMac.insert(job, mac);
        m_danteNameJobs.append(job);
        job->Start();
    }
    WakeThreadController();
    return 0;
}

void CModelInfo::NoteDanteDevNameJobEnd(const QByteArray &mac, bool named)
{
    std::lock_guard<std::mutex> lock(m_danteNameMutex);
    if (named)
        m_danteNamedMacs.insert(mac);
    else
        m_danteUnnamedMacs.insert(mac);
}

int CModelInfo::UpdateDanteTermDevName(const QByteArray &switchMac)
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    if (!manager)
        return 0;
    QList<TermConnectInfo> terms;
    manager->GetTermConnectInfo(switchMac, terms);
    for (const TermConnectInfo &term : qAsConst(terms)) {
        const QByteArray mac = term.GetMacAddr();
        if (IsDanteOui(mac) != 0)
            continue;
        {
            // Asked for by the user: names learnt before may be out of date.
            std::lock_guard<std::mutex> lock(m_danteNameMutex);
            m_danteNamedMacs.remove(mac);
            m_danteUnnamedMacs.remove(mac);
        }
        StartDanteDevNameUpdateThread(mac);
    }
    return 0;
}
