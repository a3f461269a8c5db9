// Event handling: every switch trap, Dante application event and program
// event ends here and becomes a caution, a history entry, both or nothing.

#include "CNetworkManager.h"
#include "CoreServiceWiring.h"

#include "CModelInfo.h"
#include "DebugLog.h"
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

// Codes that only a switch or an access point may raise.
bool IsSwitchTrapCode(int code)
{
    return (code >= 1 && code <= 0x16) || (code >= 0x2f && code <= 0x34);
}

// Switch traps whose value is a port; the fan and the switch-wide PoE
// supply traps carry none.
bool IsPortTrapCode(int code)
{
    return IsSwitchTrapCode(code) && code != 1 && code != 0x10 && code != 0x11 && code != 0x12;
}

bool IsDanteEventCode(int code)
{
    return (code >= 0x10000001 && code <= 0x10000009) || (code >= 0x2a && code <= 0x2d);
}

QString SafeModeName(const EventData &data)
{
    return QString::fromLatin1(data.name, int(strnlen(data.name, sizeof data.name)));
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
    QList<CompareMatchInfo>::iterator it;
    if (SearchCompareMatchInfo(mac, &m_matchList, &it))
        return true;
    for (const CompareMatchInfo &c : qAsConst(m_matchList)) {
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
    if (IsSwitchTrapCode(code)) {
        const EModelType type = EventModelType(mac);
        if (type != ModelTypeSwitch && type != ModelTypeWlap)
            return 0;
    }
    // A port the switch cannot have would end up as a port record of the
    // device and a caution no port view can show.
    if (IsPortTrapCode(code) && (value < kMinTrapPort || value > kMaxTrapPort)) {
        TESS_DEBUG("[ERR] Event dropped, port out of range. Mac:%s Event:%d Port:%d",
                   qUtf8Printable(MacBytesToText(mac)), code, value);
        return 0;
    }
    if (IsDanteEventCode(code))
        return UpdateDanteEventInfo(mac, code, value, value2, data);

    const int port = value;
    switch (code) {
    case 2:
        UpdateNetworkLoopStatus(mac, 2, port, 0, true);
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListLoopTrap(mac, code, port);
    case 1: case 0x10: case 0x11: case 0x12:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListLoopTrap(mac, code, port);
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 0xa: case 0xb: case 0xc: case 0xd: case 0xe:
    case 0xf: case 0x17: case 0x1d: case 0x1e: case 0x20: case 0x21:
        return RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case 0x13: case 0x18: case 0x19: case 0x1a: case 0x1b: case 0x28:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0) | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case 0x14:
        return DeleteNetworkCautionInfoListCmn(mac, 0x13, port) | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case 0x29:
        return DeleteNetworkCautionInfoListCmn(mac, 0x28, port) | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    case 0x1c: case 0x22: case 0x23: case 0x24: case 0x25: case 0x26: case 0x27:
        return RegistNetworkCautionInfoListCmn(mac, code, port, 0);
    case 0x2e:
        return RegistNetworkEventInfoListSafemode(mac, code, port, SafeModeName(data));
    case 0x2f: case 0x30: case 0x31:
        return UpdateEventInfoSfpRecv(mac, code, port);
    case 0x32: case 0x33: case 0x34:
        return UpdateEventInfoQosSend(mac, code, port, data.value3);
    default:
        // 0x15, 0x16 (link up and down), 0x1f (a save is running: the save
        // reports its start and end as history of their own) and every code
        // without a meaning.
        return 0;
    }
}

int CNetworkManager::UpdateEventInfoSfpRecv(const QByteArray &mac, int code, int port)
{
    int mask = 0;
    int state = 0;
    if (code == 0x2f) {
        mask |= DeleteNetworkCautionInfoListCmn(mac, 0x30, port);
        mask |= RegistNetworkCautionInfoListCmn1Port(mac, code, port, 0);
        state = 1;
    } else if (code == 0x30) {
        mask |= DeleteNetworkCautionInfoListCmn(mac, 0x2f, port);
        mask |= RegistNetworkCautionInfoListCmn1Port(mac, code, port, 0);
        state = 2;
    } else {
        mask |= DeleteNetworkCautionInfoListCmn(mac, 0x30, port);
        mask |= DeleteNetworkCautionInfoListCmn(mac, 0x2f, port);
    }
    mask |= RegistNetworkEventInfoListCmn(mac, code, port, 0);
    if (m_eventModel.setSfpRecvPortStatus)
        m_eventModel.setSfpRecvPortStatus(mac, port, state);
    return mask;
}

int CNetworkManager::UpdateEventInfoQosSend(const QByteArray &mac, int code, int port, int queueNo)
{
    int mask = 0;
    if (code == 0x34)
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
    case 0x10000001:
        changeRecord([w](DanteInfo &d) {
            d.SetRxFlowNum(w[1]);
            d.SetRxFlowMax(w[0]);
            d.SetRxFlowMulticast(w[2]);
            d.SetRxFlowUnicast(w[3]);
        });
        return selectedBit();
    case 0x10000002:
        changeRecord([w](DanteInfo &d) {
            d.SetTxFlowNum(w[1]);
            d.SetTxFlowMax(w[0]);
            d.SetTxFlowMulticast(w[2]);
            d.SetTxFlowUnicast(w[3]);
        });
        return selectedBit();
    case 0x10000003:
        changeRecord([w](DanteInfo &d) { d.SetSampleRate(w[0]); });
        return selectedBit();
    case 0x10000004:
        changeRecord([w](DanteInfo &d) { d.SetBitDepth(w[0]); });
        return selectedBit();
    case 0x10000008:
        changeRecord([w](DanteInfo &d) { d.SetPullUpDown(w[0]); });
        return selectedBit();
    case 0x10000005:
        // The detail queries read the latency.
        return 0;
    case 0x10000006: {
        // The stored state is the memory of the last status: taken and
        // replaced in one step, so a query writing the record meanwhile
        // cannot hand a link change to two events or to none.
        int stored[3] = {-1, 0, 0};
        changeRecord([&](DanteInfo &d) {
            stored[0] = d.GetInterfaceMode();
            stored[1] = d.GetPriIfLink();
            stored[2] = d.GetSecIfLink();
            d.SetInterfaceMode(w[0]);
            d.SetPriIfSpeed(w[1]);
            d.SetPriIfLink(w[2]);
            d.SetSecIfSpeed(w[3]);
            d.SetSecIfLink(w[4]);
        });
        const int now[3] = {w[0], w[2], w[4]};
        if (stored[0] != 1 || now[0] != 1)
            return DeleteNetworkCautionInfoListCmn(mac, 0x2a, port) | DeleteNetworkCautionInfoListCmn(mac, 0x2b, port);
        // Every status comes once per interface: a secondary failure is
        // recorded against the first interface's MAC, a primary one against
        // the second's.
        if (data.interfaceIndex == 0)
            return CheckDanteLinkEvent(mac, 0x2b, port, stored, now) | CheckDanteLinkEvent(mac, 0x2d, port, stored, now);
        return CheckDanteLinkEvent(mac, 0x2a, port, stored, now) | CheckDanteLinkEvent(mac, 0x2c, port, stored, now);
    }
    case 0x10000007: {
        const bool muted = (w[0] & 0xff) != 0;
        const bool locked = ((w[0] >> 8) & 0xff) != 0;
        bool wasLocked = true;
        changeRecord([&](DanteInfo &d) {
            wasLocked = d.GetClockLocked();
            d.SetClockLocked(locked);
            d.SetMuted(muted);
        });
        int mask = 0;
        if (data.interfaceIndex == 0 && wasLocked != locked) {
            if (locked)
                mask = DeleteNetworkCautionInfoListCmn(mac, 0x28, port) | RegistNetworkEventInfoListCmn(mac, 0x29, port, 0);
            else
                mask = RegistNetworkCautionInfoListCmn(mac, 0x28, port, 0) | RegistNetworkEventInfoListCmn(mac, 0x28, port, 0);
        }
        return mask | selectedBit();
    }
    case 0x10000009:
        if (w[0] != 1)
            return 0;
        return RegistNetworkEventInfoListSafemode(mac, 0x2e, port, SafeModeName(data));
    case 0x2a: case 0x2b: case 0x2c: case 0x2d: {
        // Carried directly: the record's words are the new state, the record
        // is not written.
        const DanteInfo d = m_eventModel.getDanteInfo ? m_eventModel.getDanteInfo(mac) : DanteInfo();
        const int stored[3] = {d.GetInterfaceMode(), d.GetPriIfLink(), d.GetSecIfLink()};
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
    constexpr int kUp = 1;
    constexpr int kDown = 2;
    if (stored[0] != 1 || now[0] != 1)
        return 0;
    const auto is = [&](int storedPri, int storedSec, int nowPri, int nowSec) {
        return stored[1] == storedPri && stored[2] == storedSec && now[1] == nowPri && now[2] == nowSec;
    };
    switch (code) {
    case 0x2a:
        if (!is(kUp, kUp, kDown, kUp))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, 0x2b, port) | RegistNetworkCautionInfoListCmn(mac, 0x2a, port, 0)
            | RegistNetworkEventInfoListCmn(mac, 0x2a, port, 0);
    case 0x2b:
        if (!is(kUp, kUp, kUp, kDown))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, 0x2a, port) | RegistNetworkCautionInfoListCmn(mac, 0x2b, port, 0)
            | RegistNetworkEventInfoListCmn(mac, 0x2b, port, 0);
    case 0x2c:
    case 0x2d:
        if (code == 0x2c ? !is(kDown, kUp, kUp, kUp) : !is(kUp, kDown, kUp, kUp))
            return 0;
        return DeleteNetworkCautionInfoListCmn(mac, 0x2a, port) | DeleteNetworkCautionInfoListCmn(mac, 0x2b, port)
            | RegistNetworkEventInfoListCmn(mac, code, port, 0);
    default:
        return 0;
    }
}

int CNetworkManager::SetCompareMatchInfoListForTest(const QList<CompareMatchInfo> &list)
{
    Lock lock(m_matchMutex);
    m_matchList = list;
    return 0;
}
