/*
 * Keeps one selected device's details fresh in the store. RunLoop holds the address and kind as
 * locals between passes, so a new selection counts only once a restart request makes it ask the
 * window again. Refresh then picks the store's read for that kind and hands it both flags, which
 * lets a stop or a new request reach a read under way.
 */
#include "CModelDetailInfoUpdateThread.h"

#include "CModelInfo.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <QElapsedTimer>

void CModelDetailInfoUpdateThread::RunLoop()
{
    QByteArray mac;
    EModelType kind = ModelTypeUnknown;
    QElapsedTimer timer;
    timer.start();
    while (!IsStopped()) {
        if (TakeRestart()) {
            TESS_DEBUG("@@ [Timeout] ModelDetailInfoUpdateThread 1st. @@@@@");
            mac = IMainWindow::Ask(&IMainWindow::GetSelectMACAddress, QByteArray());
            kind = m_owner->GetModelType(mac);
            // A new selection does not inherit a counter clear meant for the last.
            m_owner->SetDanteStatusClear(false);
            Refresh(mac, kind, true);
            timer.restart();
        } else if (timer.elapsed() >= m_periodMs.load(std::memory_order_relaxed)) {
            TESS_DEBUG("@@ [Timeout] ModelDetailInfoUpdateThread 2nd. @@@@@");
            Refresh(mac, kind, false);
            timer.restart();
        }
        // The timer restarts after a pass, so the period runs from its end. The floor of 0
        // matters: WaitForWork takes a negative time as no limit.
        WaitForWork(qMax<qint64>(0, m_periodMs.load(std::memory_order_relaxed) - timer.elapsed()));
    }
}

void CModelDetailInfoUpdateThread::Refresh(const QByteArray &mac, EModelType kind, bool first)
{
    // Ask's fallback is an empty address: such a pass reads nothing and the loop waits on.
    if (mac.size() != 6)
        return;
    switch (kind) {
    case ModelTypeSwitch:
        m_owner->GetSwDetailInfo(StopFlag(), RestartFlag(), mac);
        break;
    case ModelTypeDante:
        // The full read on the first pass, the changing values on the timed ones.
        if (first)
            m_owner->GetDanteDetailInfo(StopFlag(), RestartFlag(), mac);
        else
            m_owner->GetDanteDetailInfo2nd(StopFlag(), RestartFlag(), mac);
        break;
    case ModelTypeWlap:
        m_owner->GetWlapDetailInfo(StopFlag(), RestartFlag(), mac);
        break;
    default:
        break;
    }
}
