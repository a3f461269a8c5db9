#pragma once

#include <cstdint>

// What one model family allows for one catalogue parameter (1 allowed, 0 not).
struct CapabilityInfo
{
    uint16_t id;
    uint8_t get;
    uint8_t set;
    uint8_t exec;
};
