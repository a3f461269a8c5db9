#pragma once

// The one code space of events: switch traps, Dante application events and
// the program's own events, and one row per code saying who makes it, how the
// caution and history lists take it and how the window shows it.
//
// The rows are in EventCodeTable.cpp, so that changing one compiles one file.
// To add an event: a value in EEventCode, its row there (rows stay in code
// order; a switch trap names its trap in the row), and the English text in
// ui/translations/Tessaline_en.ts (refreshed by the tess_lupdate target).
// A program event also needs the call that raises it.

#include <QtGlobal>

#include <cstdint>

enum EEventCode : int32_t
{
    EventNone = 0,

    // Switch and access-point traps and notifications.
    EventFanStop = 0x01,
    EventLoop = 0x02,
    EventPoeSupplyStop = 0x03,
    EventPoeStartClass0 = 0x04,
    EventPoeStartClass1 = 0x05,
    EventPoeStartClass2 = 0x06,
    EventPoeStartClass3 = 0x07,
    EventPoeStartClass4 = 0x08,
    EventPoeStopClassOver = 0x09,
    EventPoeStopPairedPort = 0x0a,
    EventPoeStopOverCurrent = 0x0b,
    EventPoeStopOverCapacity = 0x0c,
    EventPoeStopOverTemp = 0x0d,
    EventPoeStopFanStop = 0x0e,
    EventPoeStopPowerFailure = 0x0f,
    EventPoeContOverTemp = 0x10,
    EventPoeContPowerFailure = 0x11,
    EventPoeContOverSupply = 0x12,
    EventBackupRoute = 0x13,
    EventMasterRoute = 0x14,
    EventLinkUp = 0x15,
    EventLinkDown = 0x16,

    // The snapshot comparison.
    EventSnapMatchAgain = 0x17,
    EventSnapPortUnmatch = 0x18,
    EventSnapModelUnmatch = 0x19,
    EventSnapUnknown = 0x1a,
    EventSnapLack = 0x1b,

    // The snapshot file and its save, the label-setting file.
    EventSnapNoFile = 0x1c,
    EventSnapSaveStart = 0x1d,
    EventSnapSaveWritten = 0x1e,
    EventSnapSaveRefreshing = 0x1f,
    EventSnapSaveInterrupted = 0x20,
    EventSnapSaveFailed = 0x21,
    EventSnapFileInvalid = 0x22,
    EventSnapFileBadValues = 0x23,
    EventSnapFileDuplicateMac = 0x24,
    EventLabelFileInvalid = 0x25,
    EventLabelFileBadValues = 0x26,
    EventLabelFileDuplicateMac = 0x27,

    // What the Dante handling makes of the Dante application events.
    EventDanteClockUnlocked = 0x28,
    EventDanteClockLocked = 0x29,
    EventDantePrimaryDown = 0x2a,
    EventDanteSecondaryDown = 0x2b,
    EventDantePrimaryUp = 0x2c,
    EventDanteSecondaryUp = 0x2d,
    EventDanteSafeMode = 0x2e,

    // Switch notifications: optical receive level, QoS send load.
    EventSfpRecvWeak = 0x2f,
    EventSfpRecvStrong = 0x30,
    EventSfpRecvNormal = 0x31,
    EventQosSendHigh = 0x32,
    EventQosSendLimit = 0x33,
    EventQosSendNormal = 0x34,

    // Dante application events of the Dante bridge; no entry carries them.
    EventDanteRxFlows = 0x10000001,
    EventDanteTxFlows = 0x10000002,
    EventDanteSampleRate = 0x10000003,
    EventDanteEncoding = 0x10000004,
    EventDanteLatency = 0x10000005,
    EventDanteInterface = 0x10000006,
    EventDanteClocking = 0x10000007,
    EventDantePullUp = 0x10000008,
    EventDanteDeviceSafeMode = 0x10000009,
};

// The two runs of codes; every code of both has a row.
constexpr int32_t kEventFirstEntryCode = EventFanStop;
constexpr int32_t kEventLastEntryCode = EventQosSendNormal;
constexpr int32_t kEventFirstDanteCode = EventDanteRxFlows;
constexpr int32_t kEventLastDanteCode = EventDanteDeviceSafeMode;

enum EEventProducer
{
    EventFromSwitch,        // a trap of a switch or an access point
    EventFromDanteBridge,   // the Dante bridge's threads
    EventFromDanteHandling, // the core's handling of the Dante bridge's events
    EventFromComparison,    // the snapshot comparison
    EventFromSnapshot,      // the snapshot file and its save
    EventFromLabelFile,     // the label-setting file
};

// How CNetworkManager::UpdateEventInfo takes a code. "Caution" is a
// notification entry that gathers the ports of (MAC, code); "history" one
// more history entry; "port history" the history entry whose port list
// follows the caution's.
enum EEventHandling
{
    EventTakesNothing,
    EventTakesHistory,
    EventTakesCaution,
    EventTakesCautionHistory,
    EventTakesCautionPortHistory,
    EventTakesLoop,          // the port's loop state first, then as CautionPortHistory
    EventTakesEndOfCaution,  // the port leaves the caution of `ends`, then history
    EventTakesSafeMode,      // history carrying the Dante device's name
    EventTakesSfpRecvLevel,  // one caution per port, history, the port's receive state
    EventTakesQosSendLoad,   // one caution per port and queue, history, the port's send state
    EventTakesDante,         // the Dante handling
};

// Which notification rows the window shows.
enum EEventVerdict
{
    EventShownByDevice,      // by the entry's device
    EventShownByBothDevices, // by the entry's device and the comparison's second device
    EventShownAlways,
};

// What fills a text's placeholders, in the order %1, %2, %3.
enum class EventTextArg
{
    None,
    AllPorts,    // every port of the entry, joined by ","
    FirstPort,   // the entry's first port, empty without ports
    LinkSpeed,   // the first port's link speed text
    OtherMac,    // the second device of a comparison entry, as MAC text
    OtherLabel,  // its label
    OtherPort,   // the port of the comparison
    TreeName,    // the entry device's name in the tree
    EntryText,   // the text the entry carries
    Queue,       // the QoS send queue number
};

// When a caution goes without an event of its own that ends it. A caution
// that "ends with its device" goes when the device whose MAC it carries is no
// longer connected; "or port" also when nothing hangs on the port it names.
enum EEventLifetime
{
    EventStays,
    EventEndsWithDevice,
    EventEndsWithDeviceOrPort,
};

// How the periodic re-check looks at a caution whose end the switch does not
// report: by reading the switch again (fan, backup route), or by whether the
// condition was reported again during the period (loop, PoE).
enum class EventRecheck
{
    None,
    FanRead,
    BackupRouteRead,
    LoopRenewal,
    PoeOverTemp,
    PoePowerFailure,
    PoeOverSupply,
};

constexpr bool IsReadBackRecheck(EventRecheck recheck)
{
    return recheck == EventRecheck::FanRead || recheck == EventRecheck::BackupRouteRead;
}

// What CNetworkManager::DeleteEventInfo does with a code.
enum class EventDeletion
{
    None,                   // nothing: the code is never a caution
    Caution,                // the port leaves the caution
    CautionAndPortHistory,  // ... and the history entry whose ports follow it
    CautionThenEndHistory,  // ... then the code that ends it is history (the master route's return)
};

// How a switch reports a code: the trap's PDU type or the notification's
// code, and the value of the field that tells the codes of one trap apart
// (kEventWireAnyValue: the type alone names the code).
enum class EventWireSource : uint8_t
{
    None,
    Trap,
    Notification,
};

constexpr int32_t kEventWireAnyValue = -1;

struct EventWire
{
    EventWireSource source;
    int32_t kind;
    int32_t value;
};

// Row colours as 0xAARRGGBB; 0 leaves the row uncoloured.
constexpr uint32_t kEventColourNone = 0;
constexpr uint32_t kEventColourCaution = 0xfff41400;
constexpr uint32_t kEventColourUnregistered = 0xff007ee6;

// The translation context of the texts: the window's (the texts are marked
// with it in full, as lupdate reads no macro of ours).
constexpr const char *kEventTextContext = "VRDmonitor";

struct EventCodeInfo
{
    EEventCode code;
    const char *name;
    EEventProducer producer;
    EEventHandling handling;
    EEventCode ends;          // EventTakesEndOfCaution: the caution it ends
    bool switchOnly;          // only a switch or an access point may raise it
    bool portValue;           // a switch trap whose value is a port of the switch
    EEventVerdict verdict;
    uint32_t colour;
    bool prefixed;            // "[MAC] name:" in front of the text
    const char *text;         // the condition present (the only text of most codes); null: no text
    const char *clearedText;  // the condition cleared (an entry without ports); null when the code has one text
    EventTextArg args[3];
    EEventLifetime lifetime;
    EventRecheck recheck;
    EventDeletion deletion;
    EventWire wire;           // EventFromSwitch: how the switch reports it
};

// The row of a code; null for a code without one (0 and every code outside
// the two runs), which means no event.
const EventCodeInfo *FindEventCode(int32_t code);

// Every row, in code order.
int EventCodeRowCount();
const EventCodeInfo &EventCodeRowAt(int index);

// The code a switch reports with this trap or notification and this value of
// its telling field; EventNone for one no row names.
EEventCode FindSwitchEventCode(EventWireSource source, int32_t kind, int32_t value);

// The code whose row ends the caution of `code` (EventTakesEndOfCaution);
// EventNone where none does.
EEventCode FindEndingEventCode(int32_t code);
