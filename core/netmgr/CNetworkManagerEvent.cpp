// Event handling: every switch trap, Dante application event and program
// event ends here and becomes a caution, a history entry, both or nothing.

#include "CNetworkManager.h"
#include "CoreServiceWiring.h"

#include "CModelInfo.h"
#include "DebugLog.h"
#include "EventCode.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <cstring>
#include <functional>
#include <mutex>

namespace {

using Lock = std::lock_guard<COrderedMutex>;

bool IsZeroMac(const QByteArray &mac)
{
    // A MAC of another length is not the program events' null MAC.
    return mac.size() == 6 && mac.count('\0') == 6;
}

// Dante names are UTF-8, as everywhere else they are read.
QString SafeModeName(const EventData &data)
{
    return QString::fromUtf8(data.name, int(strnlen(data.name, sizeof data.name)));
}

constexpr int kUp = 1;
constexpr int kDown = 2;

// The memory of the links that a status is judged against: mode, primary
// link, secondary link. A record that no status has reached since it was
// made or reset knows no mode; its memory is the state the browser found the
// device in, each of its interfaces up (an interface only became a terminal
// while its link was up), with the mode of the status itself. The first
// failure after discovery is so a change like any later one.
void LinkMemory(const DanteInfo &d, const int32_t *w, int stored[3])
{
    if (d.GetInterfaceMode() == -1) {
        stored[0] = w[0];
        stored[1] = kUp;
        stored[2] = w[4] != 0 ? kUp : 0;
        return;
    }
    stored[0] = d.GetInterfaceMode();
    stored[1] = d.GetPriIfLink();
    stored[2] = d.GetSecIfLink();
}

} // namespace

CNetworkManager::EventModelServices CNetworkManager::DefaultEventModelServices()
{
    return StoreEventModelServices();
}

void CNetworkManager::SetEventModelServices(const EventModelServices &services)
{
    m_eventModel = services;
}

EModelType CNetworkManager::EventModelType(const QByteArray &mac)
{
    return m_eventModel.getModelType ? m_eventModel.getModelType(mac) : ModelTypeUnknown;
}

bool CNetworkManager::IsEventDeviceKnown(const QByteArray &mac)
{
    Lock lock(m_matchMutex);
    if (m_matchList.FindDevice(mac) || m_keptDanteInterfaces.contains(mac))
        return true;
    for (const CompareMatchInfo &c : m_matchList.Entries()) {
        if (c.GetParentMacAddr() == mac)
            return true;
    }
    return false;
}

int CNetworkManager::UpdateEventInfo(QByteArray mac, int code, int value, int value2, EventData data)
{
    Q_UNUSED(value2);
    if (!IsZeroMac(mac) && !IsEventDeviceKnown(mac))
        return 0;
    // Every code without a row means no event.
    const EventCodeInfo *row = FindEventCode(code);
    if (!row)
        return 0;
    if (row->switchOnly) {
        const EModelType type = EventModelType(mac);
        if (type != ModelTypeSwitch && type != ModelTypeWlap)
            return 0;
    }
    // A port the switch cannot have would end up as a port record of the
    // device and a caution no port view can show.
    if (row->switchOnly && row->portValue && (value < kMinTrapPort || value > kMaxTrapPort)) {
        TESS_DEBUG("[ERR] Event dropped, port out of range. Mac:%s Event:%d Port:%d",
                   qUtf8Printable(MacBytesToText(mac)), code, value);
        return 0;
    }

    const int port = value;
    switch (row->handling) {
    case EventTakesDante:
        return UpdateDanteEventInfo(mac, code, value, value2, data);
    case EventTakesLoop:
        UpdateNetworkLoopStatus(mac, EventLoop, port, 0, true);
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListLoopTrap(mac, code, port);
    case EventTakesCautionPortHistory:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListLoopTrap(mac, code, port);
    case EventTakesHistory:
        return RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case EventTakesCautionHistory:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case EventTakesEndOfCaution:
        return DeleteNetworkCautionInfoListCmn(mac, row->ends, port) | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case EventTakesCaution:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0);
    case EventTakesSafeMode:
        return RegistNetworkEventInfoListSafemode(mac, code, port, SafeModeName(data));
    case EventTakesSfpRecvLevel:
        return UpdateEventInfoSfpRecv(mac, code, port);
    case EventTakesQosSendLoad:
        return UpdateEventInfoQosSend(mac, code, port, data.value3);
    case EventTakesNothing:
        // Link up and down, and a save that is running: the save reports its
        // start and end as history of their own.
        return 0;
    }
    return 0;
}

int CNetworkManager::UpdateEventInfoSfpRecv(const QByteArray &mac, int code, int port)
{
    int mask = 0;
    int state = 0;
    if (code == EventSfpRecvWeak) {
        mask |= DeleteNetworkCautionInfoListCmn(mac, EventSfpRecvStrong, port);
        mask |= RegistNetworkCautionInfoListCmn1Port(mac, code, port, 0);
        state = 1;
    } else if (code == EventSfpRecvStrong) {
        mask |= DeleteNetworkCautionInfoListCmn(mac, EventSfpRecvWeak, port);
        mask |= RegistNetworkCautionInfoListCmn1Port(mac, code, port, 0);
        state = 2;
    } else {
        mask |= DeleteNetworkCautionInfoListCmn(mac, EventSfpRecvStrong, port);
        mask |= DeleteNetworkCautionInfoListCmn(mac, EventSfpRecvWeak, port);
    }
    mask |= RegistNetworkEventInfoListCmn(mac, code, port, 0);
    if (m_eventModel.setSfpRecvPortStatus)
        m_eventModel.setSfpRecvPortStatus(mac, port, state);
    return mask;
}

int CNetworkManager::UpdateEventInfoQosSend(const QByteArray &mac, int code, int port, int queueNo)
{
    int mask = 0;
    if (code == EventQosSendNormal)
        mask |= DeleteNetworkCautionInfoListCmn1Port1Queue(mac, port, queueNo);
    else
        mask |= RegistNetworkCautionInfoListCmn1PortQueue(mac, code, port, queueNo);
    mask |= RegistNetworkEventInfoListCmn(mac, code, port, queueNo);
    // The port shows the highest load still noted for any of its queues.
    const int state = GetQosSendPortStatus(mac, port);
    if (m_eventModel.setSfpSendPortStatus)
        m_eventModel.setSfpSendPortStatus(mac, port, state);
    return mask;
}

int CNetworkManager::UpdateDanteEventInfo(QByteArray mac, int code, int value, int value2, EventData data)
{
    Q_UNUSED(value2);
    const int port = value;
    const int32_t *w = data.dante;
    const auto changeRecord = [&](const std::function<void(DanteInfo &)> &change) {
        if (m_eventModel.updateDanteInfo)
            m_eventModel.updateDanteInfo(mac, change);
    };
    const auto selectedBit = [&] { return mac == SelectedMac() ? int(kNotifyDanteInfo) : 0; };

    switch (code) {
    case EventDanteRxFlows:
        changeRecord([w](DanteInfo &d) {
            d.SetRxFlowNum(w[1]);
            d.SetRxFlowMax(w[0]);
            d.SetRxFlowMulticast(w[2]);
            d.SetRxFlowUnicast(w[3]);
        });
        return selectedBit();
    case EventDanteTxFlows:
        changeRecord([w](DanteInfo &d) {
            d.SetTxFlowNum(w[1]);
            d.SetTxFlowMax(w[0]);
            d.SetTxFlowMulticast(w[2]);
            d.SetTxFlowUnicast(w[3]);
        });
        return selectedBit();
    case EventDanteSampleRate:
        changeRecord([w](DanteInfo &d) { d.SetSampleRate(w[0]); });
        return selectedBit();
    case EventDanteEncoding:
        changeRecord([w](DanteInfo &d) { d.SetBitDepth(w[0]); });
        return selectedBit();
    case EventDantePullUp:
        changeRecord([w](DanteInfo &d) { d.SetPullUpDown(w[0]); });
        return selectedBit();
    case EventDanteLatency:
        // The detail queries read the latency.
        return 0;
    case EventDanteInterface: {
        // The stored state is the memory of the last status: taken and
        // replaced in one step, so a query writing the record meanwhile
        // cannot hand a link change to two events or to none.
        int stored[3] = {-1, 0, 0};
        changeRecord([&](DanteInfo &d) {
            LinkMemory(d, w, stored);
            d.SetInterfaceMode(w[0]);
            d.SetPriIfSpeed(w[1]);
            d.SetPriIfLink(w[2]);
            d.SetSecIfSpeed(w[3]);
            d.SetSecIfLink(w[4]);
        });
        const int now[3] = {w[0], w[2], w[4]};
        if (stored[0] != 1 || now[0] != 1)
            return DeleteNetworkCautionInfoListCmn(mac, EventDantePrimaryDown, port)
                | DeleteNetworkCautionInfoListCmn(mac, EventDanteSecondaryDown, port);
        // Every status comes once per interface: a secondary failure is
        // recorded against the first interface's MAC, a primary one against
        // the second's.
        if (data.interfaceIndex == 0)
            return CheckDanteLinkEvent(mac, EventDanteSecondaryDown, port, stored, now)
                | CheckDanteLinkEvent(mac, EventDanteSecondaryUp, port, stored, now);
        return CheckDanteLinkEvent(mac, EventDantePrimaryDown, port, stored, now)
            | CheckDanteLinkEvent(mac, EventDantePrimaryUp, port, stored, now);
    }
    case EventDanteClocking: {
        const bool muted = (w[0] & 0xff) != 0;
        const bool locked = ((w[0] >> 8) & 0xff) != 0;
        bool wasLocked = true;
        changeRecord([&](DanteInfo &d) {
            wasLocked = d.GetClockLocked();
            d.SetClockLocked(locked);
            d.SetMuted(muted);
        });
        int mask = 0;
        if (data.interfaceIndex == 0) {
            // The caution follows the event, not only a change of the record:
            // a detail read may have stored the device's new clock state
            // before its event got here, and the caution would then never
            // end (or never come).
            const int entry = locked ? EventDanteClockLocked : EventDanteClockUnlocked;
            mask = locked ? DeleteNetworkCautionInfoListCmn(mac, EventDanteClockUnlocked, port)
                          : RegistNetworkCautionInfoListCmn(mac, EventDanteClockUnlocked, port, 0);
            if (mask || wasLocked != locked)
                mask |= RegistNetworkEventInfoListCmn(mac, entry, port, 0);
        }
        return mask | selectedBit();
    }
    case EventDanteDeviceSafeMode:
        if (w[0] != 1)
            return 0;
        return RegistNetworkEventInfoListSafemode(mac, EventDanteSafeMode, port, SafeModeName(data));
    case EventDantePrimaryDown: case EventDanteSecondaryDown: case EventDantePrimaryUp: case EventDanteSecondaryUp: {
        // Carried directly: the record's words are the new state, the record
        // is not written.
        const DanteInfo d = m_eventModel.getDanteInfo ? m_eventModel.getDanteInfo(mac) : DanteInfo();
        int stored[3];
        LinkMemory(d, w, stored);
        const int now[3] = {w[0], w[2], w[4]};
        return CheckDanteLinkEvent(mac, code, port, stored, now);
    }
    default:
        return 0;
    }
}

int CNetworkManager::CheckDanteLinkEvent(const QByteArray &mac, int code, int port, const int stored[3],
                                         const int now[3])
{
    if (stored[0] != 1 || now[0] != 1)
        return 0;
    const auto is = [&](int storedPri, int storedSec, int nowPri, int nowSec) {
        return stored[1] == storedPri && stored[2] == storedSec && now[1] == nowPri && now[2] == nowSec;
    };
    switch (code) {
    case EventDantePrimaryDown:
        if (!is(kUp, kUp, kDown, kUp))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, EventDanteSecondaryDown, port)
            | RegistNetworkCautionInfoListCmn(mac, EventDantePrimaryDown, port, 0)
            | RegistNetworkEventInfoListCmn(mac, EventDantePrimaryDown, port, 0);
    case EventDanteSecondaryDown:
        if (!is(kUp, kUp, kUp, kDown))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, EventDantePrimaryDown, port)
            | RegistNetworkCautionInfoListCmn(mac, EventDanteSecondaryDown, port, 0)
            | RegistNetworkEventInfoListCmn(mac, EventDanteSecondaryDown, port, 0);
    case EventDantePrimaryUp:
    case EventDanteSecondaryUp:
        if (code == EventDantePrimaryUp ? !is(kDown, kUp, kUp, kUp) : !is(kUp, kDown, kUp, kUp))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, EventDantePrimaryDown, port)
            | DeleteNetworkCautionInfoListCmn(mac, EventDanteSecondaryDown, port)
            | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    default:
        return 0;
    }
}

int CNetworkManager::SetCompareMatchInfoListForTest(const QList<CompareMatchInfo> &list)
{
    Lock lock(m_matchMutex);
    m_matchList.Set(list);
    return 0;
}
