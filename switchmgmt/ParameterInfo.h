#pragma once

#include <cstdint>

// One row of the parameter catalogue: the name our code uses, the identifier
// that goes on the wire (high byte group, low byte number), the kind of value
// a get returns (EValueKind) and the index shape the catalogue records (0-12).
struct ParameterInfo
{
    const char *name;
    uint16_t id;
    int32_t valueKind;
    int32_t indexKind;
};
