#pragma once

#include <cstdint>

// One switch's answer to the network search, as the monitoring core reads it.
struct NetworkSearchReply
{
    static constexpr int PortCount = 28;
    static constexpr int TextSize = 65;   // 64 characters and a NUL

    unsigned char mac[6];                 // the switch
    char modelName[TextSize];             // NUL-terminated
    char systemName[TextSize];            // NUL-terminated
    unsigned char portMac[PortCount][6];  // entry n - 1: the neighbour seen on port n, zero for none
    int32_t portCount;                    // entries the switch sent
};
