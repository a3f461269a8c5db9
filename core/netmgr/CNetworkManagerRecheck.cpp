// The periodic re-check of the cautions whose end the switches do not report,
// and the clean-up of port cautions on ports where nothing hangs any more.
// The part without device reads runs in the monitor thread; the fan and
// backup-route reads run on the re-check thread, with no mutex held.

#include "CNetworkManager.h"

#include "CCautionRecheckThread.h"

#include "CNetworkController.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "EVrdRet.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <QSet>

#include <mutex>

namespace {

using Lock = std::lock_guard<COrderedMutex>;

EventRecheck RecheckOf(int code)
{
    const EventCodeInfo *row = FindEventCode(code);
    return row ? row->recheck : EventRecheck::None;
}

bool IsRecheckedCode(int code)
{
    return RecheckOf(code) != EventRecheck::None;
}

// The conditions read back from the switch (fan, backup route).
bool IsReadBackCode(int code)
{
    return IsReadBackRecheck(RecheckOf(code));
}

// The cautions that go when nothing hangs on their port any more.
bool IsPortCautionCode(int code)
{
    const EventCodeInfo *row = FindEventCode(code);
    return row && row->lifetime == EventEndsWithDeviceOrPort;
}

CNetworkController *Controller()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkController() : nullptr;
}

const unsigned char *Raw(const QByteArray &mac)
{
    return reinterpret_cast<const unsigned char *>(mac.constData());
}

} // namespace

int CNetworkManager::UpdateEventInfo()
{
    return UpdateEventInfoNoRead() | UpdateEventInfoRead();
}

int CNetworkManager::UpdateEventInfoAsync()
{
    const int mask = UpdateEventInfoNoRead();
    if (m_recheckThread && !m_recheckThread->isRunning() && !m_closing)
        m_recheckThread->start(QThread::InheritPriority);
    return mask;
}

int CNetworkManager::UpdateEventInfoNoRead()
{
    QList<NetworkCautionInfo> cautions;
    GetNetowrkCautionInfo(cautions);

    int mask = 0;
    for (const NetworkCautionInfo &c : qAsConst(cautions)) {
        if (!IsRecheckedCode(c.GetKind()) || IsReadBackCode(c.GetKind()))
            continue;
        for (int port : c.GetPortList())
            mask |= CheckEventInfo(c.GetMacAddr(), c.GetKind(), port);
    }

    QList<ConnectInfo> connects;
    QList<TermConnectInfo> terms;
    GetConnectInfoList(connects);
    GetTermConnectInfoList(terms);
    mask |= UpdatePortEventInfo(connects, terms);

    Lock lock(m_cautionMutex);
    for (NetworkCautionInfo &c : m_cautionList) {
        c.SetRenewed(false);
        c.SetRenewedPortList(QList<int>());
    }
    return mask;
}

int CNetworkManager::UpdateEventInfoRead(const std::atomic<bool> *stop)
{
    {
        std::lock_guard<std::mutex> lock(m_recheckFailedMutex);
        m_recheckFailed.clear();
    }
    QList<NetworkCautionInfo> cautions;
    GetNetowrkCautionInfo(cautions);
    int mask = 0;
    for (const NetworkCautionInfo &c : qAsConst(cautions)) {
        if (!IsReadBackCode(c.GetKind()))
            continue;
        for (int port : c.GetPortList()) {
            if (stop && *stop)
                return mask;
            mask |= CheckEventInfo(c.GetMacAddr(), c.GetKind(), port);
        }
    }
    return mask;
}

int CNetworkManager::CheckEventInfo(QByteArray mac, int code, int port)
{
    switch (RecheckOf(code)) {
    case EventRecheck::FanRead:
        return CheckEventFanTrap(mac, code, port);
    case EventRecheck::LoopRenewal:
        return CheckEventLoopTrap(mac, code, port);
    case EventRecheck::PoeOverTemp:
        return CheckEventPoeContTrapOverTemp(mac, code, port);
    case EventRecheck::PoePowerFailure:
        return CheckEventPoeContTrapPowerFailure(mac, code, port);
    case EventRecheck::PoeOverSupply:
        return CheckEventPoeContTrapOverSupply(mac, code, port);
    case EventRecheck::BackupRouteRead:
        return CheckEventBkupTrapBlocking(mac, code, port);
    case EventRecheck::None:
        return 0;
    }
    return 0;
}

bool CNetworkManager::IsKnownSwitch(const QByteArray &mac)
{
    return SwitchAnswerState(mac) != 0;
}

int CNetworkManager::SwitchAnswerState(const QByteArray &mac)
{
    Lock lock(m_slaveMutex);
    // The index holds each switch's first entry, the one the list's finder
    // would stop at.
    m_topology.SyncSlaves(m_slaveList);
    const int position = m_topology.SlavePosition(mac);
    if (position < 0)
        return 0;
    const SlaveConnectInfo &slave = m_slaveList.at(position);
    return slave.GetSearchFlg() || slave.GetLostCnt() == 0 ? 2 : 1;
}

bool CNetworkManager::MayReadForRecheck(const QByteArray &mac)
{
    if (SwitchAnswerState(mac) != 2)
        return false;
    std::lock_guard<std::mutex> lock(m_recheckFailedMutex);
    return !m_recheckFailed.contains(mac);
}

void CNetworkManager::NoteRecheckReadFailed(const QByteArray &mac)
{
    std::lock_guard<std::mutex> lock(m_recheckFailedMutex);
    if (!m_recheckFailed.contains(mac))
        m_recheckFailed.append(mac);
}

// A read that fails says nothing about the fan: a switch busy for one
// time-out must not announce that its fan runs again. The caution ends when
// the fan is read as running, or when the switch has left the known
// switches (the loss check dropped it), which is then not asked.
int CNetworkManager::CheckEventFanTrap(QByteArray mac, int code, int port)
{
    Q_UNUSED(code);
    if (!IsKnownSwitch(mac)) {
        TESS_DEBUG("Fan caution ended, switch no longer known. Mac:%s", qUtf8Printable(MacBytesToText(mac)));
        return DeleteEventInfo(mac, EventFanStop, port);
    }
    if (!MayReadForRecheck(mac))
        return 0;
    CNetworkController *controller = Controller();
    int status = 1;
    const int ret = controller ? controller->GetFanStatus(Raw(mac), &status) : VRD_ERR_GENERAL;
    if (ret != VRD_OK) {
        TESS_DEBUG("[ERR][%s][%d] GetFanStatus Failed. (code:0x%08X)", "CNetworkManager::CheckEventFanTrap",
                   __LINE__, unsigned(ret));
        NoteRecheckReadFailed(mac);
        return 0;
    }
    // -1: the switch has no value; the caution stays.
    if (status != 0)
        return 0;
    return DeleteEventInfo(mac, EventFanStop, port);
}

// As for the fan: only a status read as the master route (0 or 1) or a
// switch that has left the known switches ends the backup-route caution.
int CNetworkManager::CheckEventBkupTrapBlocking(QByteArray mac, int code, int port)
{
    Q_UNUSED(code);
    if (!IsKnownSwitch(mac)) {
        TESS_DEBUG("Backup route caution ended, switch no longer known. Mac:%s Port:%d",
                   qUtf8Printable(MacBytesToText(mac)), port);
        return DeleteEventInfo(mac, EventBackupRoute, port);
    }
    if (!MayReadForRecheck(mac))
        return 0;
    CNetworkController *controller = Controller();
    int status = 4;
    const int ret = controller ? controller->GetBackupPortStatus(Raw(mac), port, &status) : VRD_ERR_GENERAL;
    if (ret != VRD_OK) {
        TESS_DEBUG("[ERR][%s][%d] GetBackupPortStatus Failed. (code:0x%08X)",
                   "CNetworkManager::CheckEventBkupTrapBlocking", __LINE__, unsigned(ret));
        NoteRecheckReadFailed(mac);
        return 0;
    }
    if (status != 0 && status != 1)
        return 0;
    return DeleteEventInfo(mac, EventBackupRoute, port);
}

// A loop port that was not reported again during the period has ended.
int CNetworkManager::CheckEventLoopTrap(QByteArray mac, int code, int port)
{
    Q_UNUSED(code);
    QList<NetworkCautionInfo> cautions;
    GetNetowrkCautionInfo(cautions);
    QList<NetworkCautionInfo>::iterator it;
    if (!SearchNetworkCautionInfo(mac, EventLoop, &cautions, &it) || it->IsExistRenewedPort(port))
        return 0;
    // The port view loses the loop before the caution does, so both agree
    // once the window refreshes.
    UpdateNetworkLoopStatus(mac, EventLoop, port, 0, false);
    return kNotifyNetworkState | DeleteEventInfo(mac, EventLoop, port);
}

int CNetworkManager::CheckEventPoeContTrap(const QByteArray &mac, int code, int port)
{
    QList<NetworkCautionInfo> cautions;
    GetNetowrkCautionInfo(cautions);
    QList<NetworkCautionInfo>::iterator it;
    if (!SearchNetworkCautionInfo(mac, code, &cautions, &it) || it->GetRenewed())
        return 0;
    return DeleteEventInfo(mac, code, port);
}

int CNetworkManager::CheckEventPoeContTrapOverTemp(QByteArray mac, int code, int port)
{
    return CheckEventPoeContTrap(mac, code, port);
}

int CNetworkManager::CheckEventPoeContTrapPowerFailure(QByteArray mac, int code, int port)
{
    return CheckEventPoeContTrap(mac, code, port);
}

int CNetworkManager::CheckEventPoeContTrapOverSupply(QByteArray mac, int code, int port)
{
    return CheckEventPoeContTrap(mac, code, port);
}

int CNetworkManager::UpdatePortEventInfo(QList<ConnectInfo> connects, QList<TermConnectInfo> terms)
{
    Lock lock(m_cautionMutex);
    int mask = 0;
    // The occupied ports, gathered once at the first port caution: this runs
    // after every search reply, and most of the time no such caution exists.
    QSet<MacPortKey> occupied;
    bool gathered = false;
    for (auto c = m_cautionList.begin(); c != m_cautionList.end();) {
        if (!IsPortCautionCode(c->GetKind())) {
            ++c;
            continue;
        }
        if (!gathered) {
            occupied.reserve(connects.size() + terms.size());
            for (const ConnectInfo &ci : qAsConst(connects))
                occupied.insert(TopologyIndex::PortKey(ci.GetParentMacAddr(), ci.GetPort()));
            for (const TermConnectInfo &ti : qAsConst(terms))
                occupied.insert(TopologyIndex::PortKey(ti.GetParentMacAddr(), ti.GetPort()));
            gathered = true;
        }
        const QByteArray parent = c->GetMacAddr();
        QList<int> ports = c->GetPortList();
        for (auto p = ports.begin(); p != ports.end();) {
            if (occupied.contains(TopologyIndex::PortKey(parent, *p))) {
                ++p;
            } else {
                p = ports.erase(p);
                mask = kNotifyCautionList;
            }
        }
        if (ports.isEmpty()) {
            c = m_cautionList.erase(c);
        } else {
            c->SetPortList(ports);
            ++c;
        }
    }
    return mask;
}
