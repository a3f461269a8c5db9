#pragma once
// The two Dante devices the routing tests read through the facade, and what
// the facade must read of them.

#include "DanteDeviceModel.h"
#include "DanteDevicePeer.h"

#include "aud_interface.h"

#include <vector>

namespace routing {

// The loopback's interface index, which a resolve answer names for a device
// on this host.
inline uint32_t LoopbackIndex()
{
    aud_interface lo;
    return aud_interface_get_loopback(&lo) == AUD_SUCCESS ? lo.index : 1;
}

// Requests of one opcode a device peer has received.
inline int CountOp(const DanteDevicePeer &peer, uint16_t opcode)
{
    int n = 0;
    for (const DanteDevicePeer::Request &r : peer.Requests())
        n += r.opcode == opcode;
    return n;
}

inline DanteDeviceModel::Address At(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return {a << 24 | b << 16 | c << 8 | d, 14336};
}

// Four receive flows, two of them to 239.255 group addresses, room for 32;
// two transmit flows, one multicast (flags 0x0000) and one unicast (0x0001);
// 1 ms receive latency.
inline DanteDeviceModel StageA()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    m.maxRxFlows = 32;
    m.maxTxFlows = 16;
    m.rxFlows = {{1, 0x0001, {At(239, 255, 1, 2)}, {{1}}},
                 {2, 0x0001, {At(192, 168, 1, 10)}, {{2}}},
                 {3, 0x0001, {At(239, 255, 7, 7), At(239, 255, 7, 8)}, {{3}}},
                 {4, 0x0001, {At(10, 0, 0, 5)}, {{4}}}};
    m.txFlows = {{1, 0x0000, "group", {At(239, 255, 9, 1)}, {1, 2, 0, 0}},
                 {2, 0x0001, "direct", {At(192, 168, 1, 20)}, {3, 4, 0, 0}}};
    m.properties[0x8301] = 1000000;
    return m;
}

// A device named by the user (its own friendly name, a capability word other
// than 0): one receive flow whose first address is a group but whose second
// is not, so it is unicast; one unicast transmit flow; 2.5 ms latency.
inline DanteDeviceModel RenamedB()
{
    DanteDeviceModel m = DanteDeviceModel::StageBox();
    m.arcVersion = 0x2704;
    m.features = 0x20000;
    m.defaultName = "renamed-box";
    m.maxRxFlows = 8;
    m.maxTxFlows = 4;
    m.rxFlows = {{1, 0x0001, {At(239, 255, 3, 3), At(192, 168, 2, 2)}, {{1}}}};
    m.txFlows = {{1, 0x0001, "direct", {At(192, 168, 2, 30)}, {1, 0, 0, 0}}};
    m.properties[0x8301] = 2500000;
    return m;
}

// What the facade reads: receive and transmit flows as (maximum, flows,
// multicast, unicast), the latency in microseconds.
struct Expected
{
    std::vector<int32_t> rx;
    std::vector<int32_t> tx;
    int32_t latency;
};
inline Expected ExpectedA() { return {{32, 4, 2, 2}, {16, 2, 1, 1}, 1000}; }
inline Expected ExpectedB() { return {{8, 1, 0, 1}, {4, 1, 0, 1}, 2500}; }

} // namespace routing
