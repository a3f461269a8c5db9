#pragma once

#include "EventData.h"

#include <QByteArray>

// Where events end up: the network manager's UpdateEventInfo. The monitoring
// core's own program events (label-setting file, snapshot file) enter the same
// handling as switch traps through RaiseProgramEvent.
class IProgramEventSink
{
public:
    virtual ~IProgramEventSink() = default;
    // Returns the change mask of the window notifications the event caused.
    virtual int UpdateEventInfo(QByteArray mac, int code, int value, int value2, EventData data) = 0;
};

// The network manager registers itself on construction; tests register a double.
void SetProgramEventSink(IProgramEventSink *sink);
// Unregisters `sink` when it is still the registered one; a sink registered
// after it stays.
void ClearProgramEventSink(IProgramEventSink *sink);

// Raises program event `code` with the null MAC, value 0, second value 7 and an
// all-zero record; returns the sink's mask, 0 while no sink is registered.
int RaiseProgramEvent(int code);
