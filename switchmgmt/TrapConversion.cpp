#include "TrapConversion.h"

#include "EventCode.h"
#include "ISwitchHost.h"

#include <cstring>
#include <iterator>

namespace {

// Event codes of the second family's port traps (type 25), by the trap's b.
constexpr EEventCode kPortTrapCodes[] = {
    EventPoeStartClass0, EventPoeStartClass1, EventPoeStartClass2, EventPoeStartClass3, EventPoeStartClass4,
    EventPoeSupplyStop, EventPoeStopOverCurrent, EventPoeStopPairedPort, EventPoeStopOverCapacity,
    EventPoeStopOverTemp, EventPoeStopFanStop, EventPoeStopPowerFailure, EventPoeStopClassOver,
};

int SpeedCode(int32_t b) { return (b == 0 || (b >= 2 && b <= 6)) ? b : 7; }

} // namespace

EventData MakeTrapEvent(const ManagementMessage &message)
{
    EventData e{};
    std::memcpy(e.mac, message.source, sizeof e.mac);
    const TrapBody &t = message.body.trap;
    if (message.version == MessageVersionBase) {
        switch (message.type) {
        case PduTrap20:
            e.code = EventLinkUp;
            e.value = t.a;
            e.value2 = SpeedCode(t.b);
            break;
        case PduTrap21:
            e.code = EventLinkDown;
            e.value = t.a;
            break;
        case PduTrap22:
            e.code = EventFanStop;
            break;
        case PduTrap23:
            e.code = EventLoop;
            e.value = t.a;
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionTrap2) {
        switch (message.type) {
        case PduTrap24:
            e.code = t.b == 1 ? EventMasterRoute : t.b == 3 ? EventBackupRoute : EventNone;
            e.value = t.a;
            break;
        case PduTrap25:
            e.code = (t.b >= 0 && t.b < int32_t(std::size(kPortTrapCodes))) ? kPortTrapCodes[t.b] : EventNone;
            e.value = t.a;
            break;
        case PduTrap26:
            e.code = t.a == 0 ? EventPoeContOverSupply : t.a == 1 ? EventPoeContOverTemp : t.a == 2 ? EventPoeContPowerFailure : EventNone;
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionNotification && message.type == PduNotification) {
        const NotificationBody &n = message.body.notification;
        if (n.code == 0x0201) {
            e.code = n.i2 == 1 ? EventSfpRecvWeak : n.i2 == 2 ? EventSfpRecvStrong : n.i2 == 0 ? EventSfpRecvNormal : EventNone;
            e.value = e.code ? n.i1 : 0;
        } else if (n.code == 0x0501) {
            e.code = n.i3 == 1 ? EventQosSendHigh : n.i3 == 2 ? EventQosSendLimit : n.i3 == 0 ? EventQosSendNormal : EventNone;
            e.value = e.code ? n.i1 : 0;
            e.value3 = e.code ? n.i2 : 0;
        }
    }
    return e;
}

int ConvertTrapToEvent(const ManagementMessage &message)
{
    const EventData record = MakeTrapEvent(message);
    if (ISwitchHost *host = ISwitchHost::Get())
        host->PushEventData(record);
    return 0;
}
