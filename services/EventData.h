#pragma once

#include <cstdint>

// One switch trap, Dante application event or program event, copied by value.
// Producers start from an all-zero record (EventData{}).
struct EventData
{
    unsigned char mac[6];   // the device; all zero for program and safe-mode events
    int32_t code;           // EEventCode
    int32_t value;          // traps: the port number or first integer
    int32_t value2;         // link traps: the speed code
    int32_t value3;         // send-load notifications: the second integer
    int32_t dante[5];       // the Dante payload
    uint32_t interfaceIndex; // 0 or 1, the Dante interface the record was made for
    char name[128];         // NUL-padded; safe-mode events only
};
