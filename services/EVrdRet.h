#pragma once

#include <cstdint>

// The result of every device-access call and thread body.
enum EVrdRet : int32_t
{
    VRD_OK = 0,
    VRD_ERR_GENERAL = -1,         // stopped or cancelled, no adapter, unknown parameter, wrong value kind, busy
    VRD_ERR_INVALID_ARG = 2,      // null pointer, port out of range, short buffer, bad address or mask
    VRD_ERR_NOT_FOUND = 0x10000001,
    VRD_ERR_SEND = 0x50000001,    // a frame could not be encoded or sent
    VRD_ERR_TIMEOUT = 0x50000002, // no reply after the retry
    VRD_ERR_REPLY = 0x50000003,   // unexpected reply or an error status
    VRD_ERR_DANTE_SEND = 0x50010001,
    VRD_ERR_DANTE_TIMEOUT = 0x50010002,
    VRD_ERR_DANTE_FAILED = 0x50010003,
    VRD_SEARCH_REPLY = 0x50030000,
    VRD_SEARCH_REPLY_NONE = 0x50030001,
    VRD_EVENT_DATA = 0x50040000,
    VRD_EVENT_DATA_NONE = 0x50040001,
};
