#pragma once

// The message texts of the notification and history rows, one row per event
// code. The texts stay untranslated here; they go through the window's
// translator when a row is made.

// What fills a text's placeholders, in the order %1, %2, %3.
enum class EventMessageArg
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

struct EventMessageText
{
    int code;
    bool prefixed;              // "[MAC] name:" in front
    const char *text;           // the condition present (the only text of most codes)
    const char *clearedText;    // the condition cleared (an entry without ports); null when the code has one text
    EventMessageArg args[3];
};

// The row of a code from 1 to 52; null for any other code.
const EventMessageText *FindEventMessageText(int code);

// The translation context of the texts: the window's.
constexpr const char *kEventMessageContext = "VRDmonitor";

// The link-speed texts of the link-up message, by link-speed code; null for
// a code without one.
const char *LinkSpeedText(int speedCode);

// The separator between the ports of a loop message.
const char *LoopPortSeparator();
