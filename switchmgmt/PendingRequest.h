#pragma once

#include "ManagementMessage.h"

#include <cstdint>

// One request waiting for its reply. The reply counts only when it comes from
// the switch the request went to: other monitoring PCs on the segment use the
// same group addresses, and their switches' replies carry sequence numbers of
// their own that may equal ours.
struct PendingRequest
{
    int32_t sequence;
    uint8_t received;                   // 0 waiting, 1 answered
    uint8_t unsent;                     // 1: its frame did not go out
    unsigned char switchMac[MacLength]; // the addressee of the request
    ManagementMessage reply;            // valid once received is 1
};
