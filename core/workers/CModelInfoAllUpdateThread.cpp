/*
 * Walks the network manager's list of connected devices once per period and refreshes each
 * distinct device. RunLoop only keeps time; RunPass reads the devices through the store one after
 * another, then hands VLAN, address and terminal work to the manager. Both flags go into the
 * store's reads and are looked at again before each entry, so a stop or restart request cuts a
 * pass short.
 */
#include "CModelInfoAllUpdateThread.h"

#include "CModelInfo.h"
#include "CNetworkManager.h"
#include "ConnectInfo.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <QElapsedTimer>

qint64 CModelInfoAllUpdateThread::ReadPeriodMs() const
{
    // With the fallback, 1800 s * 1000 gives 1800000 ms; the 64-bit product also holds settings
    // too long for an int of milliseconds.
    const qint64 seconds = IMainWindow::Ask(&IMainWindow::GetMoniTimeIntTermInfo, 1800);
    return seconds * m_secondMs.load(std::memory_order_relaxed);
}

void CModelInfoAllUpdateThread::RunLoop()
{
    qint64 periodMs = ReadPeriodMs();
    QElapsedTimer timer;
    timer.start();
    while (!IsStopped()) {
        if (TakeRestart()) {
            periodMs = ReadPeriodMs();
            timer.restart();
        } else if (timer.elapsed() >= periodMs) {
            TESS_DEBUG("@@ [Timeout] ModelInfoAllUpdateThread @@@@@");
            RunPass();
            timer.restart();
        }
        WaitForWork(qMax<qint64>(0, periodMs - timer.elapsed()));
    }
}

void CModelInfoAllUpdateThread::RunPass()
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    if (!manager)
        return;
    QList<ConnectInfo> connects;
    manager->GetConnectInfoList(connects);
    QList<QByteArray> handled;
    for (const ConnectInfo &entry : qAsConst(connects)) {
        // The restart flag is only looked at here, not cleared: RunLoop takes it on its next turn
        // and begins a new period.
        if (IsStopped() || IsRestarted())
            return;
        const QByteArray mac = entry.GetMacAddr();
        // A device listed under several entries is read once, and only its first entry's parent is
        // stamped below.
        if (handled.contains(mac))
            continue;
        handled.append(mac);

        const EModelType kind = m_owner->GetModelType(mac);
        const bool maker = kind == ModelTypeSwitch || kind == ModelTypeWlap;
        // The results are not looked at: the flags are tested at the next
        // entry, and a failed device is simply asked again next period.
        if (maker) {
            m_owner->GetSwCommonInfo(StopFlag(), RestartFlag(), mac);
            // An access point's ports are read here like a switch's.
            m_owner->GetSwDetailInfo(StopFlag(), RestartFlag(), mac);
            manager->StartVlanInfoUpdateThread(mac, m_owner->GetModelDataInfoPortCnt(mac));
        }
        if (kind == ModelTypeDante) {
            m_owner->GetDanteCommonInfo(StopFlag(), RestartFlag(), mac);
            m_owner->GetDanteDetailInfo(StopFlag(), RestartFlag(), mac);
        }
        // A device of unknown kind gets an address job too.
        if (kind != ModelTypeOtherMaker)
            manager->StartIpAddrUpdateThread(mac);
        if (maker)
            manager->NotifyTermConnectInfoForceUpdateRequest(mac);
        m_owner->SetModelUpdateTime(entry.GetParentMacAddr());
    }
}
