#include "CNetworkMonitorThread.h"

#include "CNetworkController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <QElapsedTimer>

#include <cstring>

CNetworkMonitorThread::CNetworkMonitorThread(CNetworkManager *)
    : CNetmngWorkerThread(QByteArray(), 0, true)
{
}

int CNetworkMonitorThread::UpdateRequest()
{
    m_restart = true;
    if (!isRunning())
        Start();
    return 0;
}

// One search; true when it went out. A search that cannot go out (no
// adapter chosen yet, or the send failed) is said once, not every turn.
bool CNetworkMonitorThread::SendNetworkSearch(CNetworkController *controller, bool owedBefore)
{
    const int result = controller->NetworkSearch();
    if (result == 0)
        TESS_DEBUG("-> [Send] NetworkSearch Request ------------------------------------------>");
    else if (!owedBefore)
        TESS_DEBUG("NetworkSearch not sent (0x%X), again at the next turn", unsigned(result));
    return result == 0;
}

void CNetworkMonitorThread::run()
{
    qint64 periodMs = 0;
    QElapsedTimer timer;
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    CNetworkController *controller = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (m_stop || !manager || !controller) {
        ClearStopFlag();
        return;
    }
    // The window starts this thread before it opens the adapter, so the
    // first search usually finds none: it is owed and goes out at the first
    // turn that can send it, instead of a whole period later.
    bool searchOwed = false;
    while (!m_stop) {
        if (m_restart.exchange(false)) {
            periodMs = qint64(IMainWindow::Ask(&IMainWindow::GetMoniTimeIntSlave, 3)) * 1000;
            searchOwed = !SendNetworkSearch(controller, false);
            timer.start();
        } else {
            ProcNetworkSearchReply();
            if (timer.elapsed() >= periodMs && !m_stop) {
                int mask = manager->DeleteConnectInfoListLostCntOver();
                mask |= manager->UpdateEventInfoAsync();
                manager->SendNotifyRequest(mask, QStringLiteral("Retry Over."));
                searchOwed = !SendNetworkSearch(controller, searchOwed);
                timer.start();
            } else if (searchOwed && !m_stop) {
                // The period runs from the search that went out.
                searchOwed = !SendNetworkSearch(controller, true);
                if (!searchOwed)
                    timer.start();
            }
        }
        SleepUnlessStopped(kDrainPeriodMs);
    }
    ClearStopFlag();
}

int CNetworkMonitorThread::ProcNetworkSearchReply()
{
    CNetworkManager *manager = IMainWindow::Ask(&IMainWindow::GetNetworkManager, nullptr);
    CNetworkController *controller = IMainWindow::Ask(&IMainWindow::GetNetworkController, nullptr);
    if (!manager || !controller)
        return VRD_ERR_GENERAL;
    int mask = 0;

    // Applied together: one comparison for all that came since the last turn.
    QList<NetworkSearchReply> replies;
    NetworkSearchReply reply;
    std::memset(&reply, 0, sizeof reply);
    for (int taken = 0; taken < kMaxDrainRecords && !m_stop; ++taken) {
        if (controller->GetNetworkSearchReply(&reply) != VRD_SEARCH_REPLY)
            break;
        const QByteArray mac(reinterpret_cast<const char *>(reply.mac), 6);
        TESS_DEBUG("<- [Recv] NetworkSearch Replay Mac:%s -----------", qUtf8Printable(MacBytesToText(mac)));
        replies.append(reply);
        std::memset(&reply, 0, sizeof reply);
    }
    if (!replies.isEmpty())
        mask |= manager->UpdateNetworkInfo(replies);

    EventData event;
    std::memset(&event, 0, sizeof event);
    for (int taken = 0; taken < kMaxDrainRecords && !m_stop; ++taken) {
        if (controller->GetEventData(&event) != VRD_EVENT_DATA)
            break;
        const QByteArray mac(reinterpret_cast<const char *>(event.mac), 6);
        TESS_DEBUG("<- [Recv] GetEventData Mac:%s Event:%d Port:%d-----------", qUtf8Printable(MacBytesToText(mac)),
                   event.code, event.value);
        mask |= manager->UpdateEventInfo(mac, event.code, event.value, event.value2, event);
        std::memset(&event, 0, sizeof event);
    }

    manager->SendNotifyRequest(mask, QStringLiteral("Network Search."));
    ++s_drainsEnded;
    return 0;
}
