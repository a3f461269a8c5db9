#pragma once

#include "DanteDeviceModel.h"

#include <cstdint>
#include <vector>

// The device side of ARC, written from the message tables on its own (it
// shares nothing with the library it tests): a request's datagram in, the
// device's answer out. Every offset is spelled out here, so that the two ends
// only meet on the wire.
namespace ArcPeerCodec {

// The answer to one request, or an empty vector when there is none (a
// malformed request, an unknown opcode, or the Silence fault). captureCount
// counts capabilities requests for the CountsChange fault. Never more than
// 1400 bytes.
std::vector<uint8_t> Answer(const DanteDeviceModel &model, const uint8_t *request, size_t size,
                            unsigned *capabilitiesCount);

uint16_t Get16(const uint8_t *p);

} // namespace ArcPeerCodec
