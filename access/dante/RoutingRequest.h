#pragma once

#include <cstdint>
#include <string>

// What the routing monitor reads of a device.
enum RoutingQueryKind : uint32_t
{
    RoutingReceiveFlows = 0,
    RoutingTransmitFlows = 1,
    RoutingLatency = 2,
};

// One waiting background read: the device, what to read and when.
struct RoutingRequest
{
    std::string name;
    uint32_t kind = RoutingReceiveFlows;
    // Monotonic milliseconds: a wall-clock step must neither hold requests
    // back for hours nor let a burst through undebounced.
    int64_t dueMs = 0;
    // Reads of this request so far that the device did not let finish.
    int attempts = 0;
};
