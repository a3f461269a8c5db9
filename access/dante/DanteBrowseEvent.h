#pragma once

#include <cstdint>
#include <string>

// One node report of the DNS-SD browse waiting to be applied to the device
// list.
struct DanteBrowseEvent
{
    enum Change : uint32_t { Added = 0, Changed = 1, Removed = 2, Other = 3 };

    std::string name;
    uint32_t change = Other;
    uint8_t deviceId[8] = {};
};
