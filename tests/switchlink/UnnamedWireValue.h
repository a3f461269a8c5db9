#pragma once

#include "EventCode.h"

#include <cstdint>

// The first value from `from` on that no row of the event table names for
// this trap or notification: a value a switch may send that must make no
// event. Taken from the table, it stays unnamed when a code is added.
inline int32_t UnnamedWireValue(EventWireSource source, int32_t kind, int32_t from)
{
    int32_t value = from;
    while (FindSwitchEventCode(source, kind, value) != EventNone)
        ++value;
    return value;
}
