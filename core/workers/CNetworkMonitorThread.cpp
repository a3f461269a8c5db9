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
    while (!m_stop) {
        if (m_restart.exchange(false)) {
            periodMs = qint64(IMainWindow::Ask(&IMainWindow::GetMoniTimeIntSlave, 3)) * 1000;
            TESS_DEBUG("-> [Send] NetworkSearch Request ------------------------------------------>");
            controller->NetworkSearch();
            timer.start();
        } else {
            ProcNetworkSearchReply();
            if (timer.elapsed() >= periodMs && !m_stop) {
                int mask = manager->DeleteConnectInfoListLostCntOver();
                mask |= manager->UpdateEventInfoAsync();
                manager->SendNotifyRequest(mask, QStringLiteral("Retry Over."));
                TESS_DEBUG("-> [Send] NetworkSearch Request ------------------------------------------>");
                controller->NetworkSearch();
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

    NetworkSearchReply reply;
    std::memset(&reply, 0, sizeof reply);
    for (int taken = 0; taken < kMaxDrainRecords && !m_stop; ++taken) {
        if (controller->GetNetworkSearchReply(&reply) != VRD_SEARCH_REPLY)
            break;
        const QByteArray mac(reinterpret_cast<const char *>(reply.mac), 6);
        TESS_DEBUG("<- [Recv] NetworkSearch Replay Mac:%s -----------", qUtf8Printable(MacBytesToText(mac)));
        mask |= manager->UpdateNetworkInfo(&reply);
        std::memset(&reply, 0, sizeof reply);
    }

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
    return 0;
}
