#pragma once

#include "EventData.h"

#include <QByteArray>

// What the switch layer asks of the program above it: a device's model number
// (for the capability matrix), whether a firmware update to it runs, where
// firmware progress goes, and where the records made from traps go. The
// device access layer implements it by forwarding to the model information
// store and its event queue; tests provide a double.
class ISwitchHost
{
public:
    virtual ~ISwitchHost() = default;

    static ISwitchHost *Get() { return s_host; }
    static void Set(ISwitchHost *host) { s_host = host; }

    // EModelNo of the 6-byte MAC; 0 when the device is not known.
    virtual int GetModelNo(const QByteArray &mac) = 0;
    virtual bool IsFwUpdateRunning(const QByteArray &mac) = 0;
    // Bytes the switch has acknowledged so far, or -1 once for a failed transfer.
    virtual void NotifyFwProgress(int bytes) = 0;
    // One record made from a switch trap or notification, handed over from
    // the receive thread (the facade appends it to its event queue). Hosts
    // that take no events keep the default, which drops the record.
    virtual void PushEventData(const EventData &record) { (void)record; }

private:
    static inline ISwitchHost *s_host = nullptr;
};
