/*
 * Turns a decoded trap or notification into one EventData record and passes it to the host. The
 * message version decides which family the type number belongs to, and the event table then
 * supplies the code from the type and, for some types, a field of the body. The record starts
 * zeroed, so what is not recognised keeps code 0 and is still delivered.
 */
#include "TrapConversion.h"

#include "EventCode.h"
#include "ISwitchHost.h"

#include <cstring>

namespace {

// Which trap or notification names which code is a column of the event table;
// this file knows which field of each tells its codes apart and which fields
// carry the values.
EEventCode TrapCode(int32_t pduType, int32_t value = kEventWireAnyValue)
{
    return FindSwitchEventCode(EventWireSource::Trap, pduType, value);
}

EEventCode NotificationCode(int32_t code, int32_t value)
{
    return FindSwitchEventCode(EventWireSource::Notification, code, value);
}

// Passes 0 and 2 to 6 through and turns everything else, including 1 and negative numbers, into 7.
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
            e.code = TrapCode(PduTrap20);
            e.value = t.a;
            e.value2 = SpeedCode(t.b);
            break;
        case PduTrap21:
            e.code = TrapCode(PduTrap21);
            e.value = t.a;
            break;
        case PduTrap22:
            e.code = TrapCode(PduTrap22);
            break;
        case PduTrap23:
            e.code = TrapCode(PduTrap23);
            e.value = t.a;
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionTrap2) {
        switch (message.type) {
        case PduTrap24:
            // Here `b` selects the code and `a` becomes the value.
            e.code = TrapCode(PduTrap24, t.b);
            e.value = t.a;
            break;
        case PduTrap25:
            e.code = TrapCode(PduTrap25, t.b);
            e.value = t.a;
            break;
        case PduTrap26:
            e.code = TrapCode(PduTrap26, t.a);
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionNotification && message.type == PduNotification) {
        const NotificationBody &n = message.body.notification;
        if (n.code == 0x0201) {
            e.code = NotificationCode(n.code, n.i2);
            // The values are kept only when the code is known.
            e.value = e.code ? n.i1 : 0;
        } else if (n.code == 0x0501) {
            e.code = NotificationCode(n.code, n.i3);
            e.value = e.code ? n.i1 : 0;
            // With fields 3, 80 and 1, the last selects the code, value is 3 and value3 is 80.
            e.value3 = e.code ? n.i2 : 0;
        }
    }
    return e;
}

int ConvertTrapToEvent(const ManagementMessage &message)
{
    const EventData record = MakeTrapEvent(message);
    // Without a host the record is dropped.
    if (ISwitchHost *host = ISwitchHost::Get())
        host->PushEventData(record);
    return 0;
}
