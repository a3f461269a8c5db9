#pragma once

#include <cstdint>
#include <string>

// One network interface of a Dante device in the browser's list; a device
// with two interfaces has two entries of the same name, in interface order.
struct DanteDeviceEntry
{
    std::string name;             // the instance name from DNS-SD
    uint8_t mac[6] = {};          // this interface's MAC; zero while not known
    uint8_t linkState = 1;        // 0 unknown, 1 up, 2 down (set by the status listener)
    uint32_t capabilities = 0;    // bit 0 sample rate, 1 encoding, 2 pull-up, 3 interface mode
    uint8_t deviceId[8] = {};     // from the conmon-device advertisement; zero when unknown
};
