/*
 * Keeps one device's common information fresh until stopped. A restart request takes the current
 * selection and reads it at once; when the period runs out, the same MAC is read again. Both paths
 * restart the timer after the read, so the period runs from its end.
 */
#include "CModelCmnInfoUpdateThread.h"

#include "CModelInfo.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <QElapsedTimer>

void CModelCmnInfoUpdateThread::RunLoop()
{
    QByteArray mac;
    QElapsedTimer timer;
    timer.start();
    while (!IsStopped()) {
        if (TakeRestart()) {
            TESS_DEBUG("@@ [Timeout] ModelCmnInfoUpdateThread 1st. @@@@@");
            mac = IMainWindow::Ask(&IMainWindow::GetSelectMACAddress, QByteArray());
            Refresh(mac);
            timer.restart();
        } else if (timer.elapsed() >= m_periodMs.load(std::memory_order_relaxed)) {
            TESS_DEBUG("@@ [Timeout] ModelCmnInfoUpdateThread 2nd. @@@@@");
            Refresh(mac);
            timer.restart();
        }
        // If a wake comes 3000 ms in with the period now 5000, the wait is 2000 ms; a negative
        // remainder becomes 0.
        WaitForWork(qMax<qint64>(0, m_periodMs.load(std::memory_order_relaxed) - timer.elapsed()));
    }
}

void CModelCmnInfoUpdateThread::Refresh(const QByteArray &mac)
{
    if (mac.size() != 6)
        return;
    switch (m_owner->GetModelType(mac)) {
    case ModelTypeSwitch:
    case ModelTypeWlap:
        m_owner->GetSwCommonInfo(StopFlag(), RestartFlag(), mac);
        break;
    case ModelTypeDante:
        m_owner->GetDanteCommonInfo(StopFlag(), RestartFlag(), mac);
        break;
    default:
        break;
    }
}
