#include "TrapConversion.h"

#include "ISwitchHost.h"

#include <cstring>

namespace {

// Event codes of the second family's port traps (type 25), by the trap's b.
constexpr int kPortTrapCodes[] = {4, 5, 6, 7, 8, 3, 11, 10, 12, 13, 14, 15, 9};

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
            e.code = 21;
            e.value = t.a;
            e.value2 = SpeedCode(t.b);
            break;
        case PduTrap21:
            e.code = 22;
            e.value = t.a;
            break;
        case PduTrap22:
            e.code = 1;
            break;
        case PduTrap23:
            e.code = 2;
            e.value = t.a;
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionTrap2) {
        switch (message.type) {
        case PduTrap24:
            e.code = t.b == 1 ? 20 : t.b == 3 ? 19 : 0;
            e.value = t.a;
            break;
        case PduTrap25:
            e.code = (t.b >= 0 && t.b <= 12) ? kPortTrapCodes[t.b] : 0;
            e.value = t.a;
            break;
        case PduTrap26:
            e.code = t.a == 0 ? 18 : t.a == 1 ? 16 : t.a == 2 ? 17 : 0;
            break;
        default:
            break;
        }
    } else if (message.version == MessageVersionNotification && message.type == PduNotification) {
        const NotificationBody &n = message.body.notification;
        if (n.code == 0x0201) {
            e.code = n.i2 == 1 ? 47 : n.i2 == 2 ? 48 : n.i2 == 0 ? 49 : 0;
            e.value = e.code ? n.i1 : 0;
        } else if (n.code == 0x0501) {
            e.code = n.i3 == 1 ? 50 : n.i3 == 2 ? 51 : n.i3 == 0 ? 52 : 0;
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
