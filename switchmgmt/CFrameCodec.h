#pragma once

#include "ManagementMessage.h"

// Turns a ManagementMessage into the BER bytes of one frame payload and back.
// Holds no state: any number of threads may share one instance. Works only in
// the caller's buffers, without allocation.
class CFrameCodec
{
public:
    // Every encoded message fills at least the minimum Ethernet payload.
    static constexpr int MinPayload = 46;
    // The most payload bytes of one frame that are sent or read.
    static constexpr int MaxPayload = 1600;

    // Writes `message` into `buffer` (room for `capacity` bytes) and stores the
    // bytes written in *outLength. Returns 0; 2 for a null buffer or length, a
    // capacity under 46, or an argument out of range (value or index kind,
    // octet length, firmware block length, search list count); -1 when the
    // buffer runs out or the PDU type is not one we send (0, 2, 4, 6, 8).
    // *outLength is 0 on every failure.
    int EncodeMessage(unsigned char *buffer, int *outLength, const ManagementMessage &message,
                      int capacity) const;

    // Reads one message from `length` bytes. Returns 0 with *message filled and
    // its `type` set, or -1 (bad tag, length past the input, unknown version,
    // type or notification code, non-empty NULL, null pointers). On -1 the
    // record may be partly filled and must be dropped.
    int DecodeMessage(ManagementMessage *message, const unsigned char *bytes, int length) const;
    // Reads only the envelope any message starts with, of any type, ours
    // too: version, sequence, source and destination. 0, or -1 as above.
    int DecodeEnvelope(ManagementMessage *message, const unsigned char *bytes, int length) const;
};
