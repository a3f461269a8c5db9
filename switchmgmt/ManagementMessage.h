#pragma once

#include <cstdint>

// One message of the switch management protocol, as the codec reads and
// writes it. Plain data, copied by value between threads; start from an
// all-zero record (ManagementMessage{}) and fill what the PDU needs.

// `version` selects the family of PDU numbers.
enum EMessageVersion : int32_t
{
    MessageVersionBase = 0,         // requests, replies, first trap family
    MessageVersionTrap2 = 1,        // second trap family
    MessageVersionNotification = 4, // notifications
};

// PDU numbers (`type`, the low five bits of the PDU tag).
enum EPduType : int32_t
{
    PduSearchRequest = 0,
    PduSearchReply = 1,
    PduFirmwareStart = 2,
    PduFirmwareStartReply = 3,
    PduFirmwareBlock = 4,
    PduFirmwareBlockReply = 5,
    PduAbort = 6,
    PduParamRequest = 8,
    PduParamResponse = 9,
    PduTrap20 = 20, // version 0: 20 to 23
    PduTrap21 = 21,
    PduTrap22 = 22,
    PduTrap23 = 23,
    PduTrap24 = 24, // version 1: 24 to 26
    PduTrap25 = 25,
    PduTrap26 = 26,
    PduNotification = 0, // version 4
};

// Kind of a parameter value on the wire.
enum EValueKind : int32_t
{
    ValueInteger = 0,
    ValueOctetString = 1,
    ValueNull = 2,
};

// `ParamRequest::operation`.
enum EParamOperation : int32_t
{
    OperationSet = 0,
    OperationSetAlt = 1, // treated like a set by the capability check
    OperationGet = 2,
    OperationExec = 3,
};

// Status values of replies; the decoder maps anything outside 0..8 to
// StatusInvalid.
enum EReplyStatus : int32_t
{
    StatusOk = 0,
    StatusNotSupported = 6,
    StatusBadArgument = 8,
    StatusInvalid = 100,
};

constexpr int MacLength = 6;
constexpr int SearchRequestListSize = 32;
constexpr int SearchReplyPortCount = 28;
constexpr int SearchReplyTextSize = 65; // 64 characters and a NUL
constexpr int FirmwareBlockSize = 512;
constexpr int ParamValueSize = 65;
constexpr int IndexKindMax = 12;

struct SearchRequestBody
{
    int32_t value;
    unsigned char mac[MacLength];                      // the requester's adapter
    unsigned char list[SearchRequestListSize][MacLength];
    int32_t count;                                     // entries of `list` in use
};

struct SearchReplyBody
{
    int32_t status;
    unsigned char mac[MacLength]; // the replying switch
    int32_t aux;                  // second INTEGER of the reply, not used
    char modelName[SearchReplyTextSize];  // always NUL-terminated
    char systemName[SearchReplyTextSize]; // always NUL-terminated
    unsigned char ports[SearchReplyPortCount][MacLength]; // neighbour per port, port 1 first
    int32_t portCount;            // entries read
};

struct StatusBody
{
    int32_t status;
};

struct FirmwareBlockBody
{
    int32_t blockNumber;
    unsigned char data[FirmwareBlockSize];
    int32_t length; // bytes of `data` in use, 0 to 512
};

union ParamValue
{
    int64_t integer;                       // ValueInteger
    unsigned char octets[ParamValueSize];  // ValueOctetString
};

union ParamIndex
{
    int32_t integers[2];           // index kinds other than 2
    unsigned char mac[MacLength];  // index kind 2
};

struct ParamRequest
{
    int32_t part;       // part of a multi-part read, 0 first
    int32_t operation;  // EParamOperation
    uint16_t parameterId;
    ParamValue value;
    ParamIndex index;
    int32_t valueKind;   // EValueKind
    int32_t octetLength; // bytes of value.octets in use, 0 to 65
    int32_t indexKind;   // 0 to 12
};

struct ParamResponse
{
    int32_t status; // EReplyStatus
    int32_t more;   // non-zero: further parts follow
    ParamValue value;
    int32_t valueKind;   // EValueKind
    int32_t octetLength; // bytes copied into value.octets
};

struct TrapBody
{
    int32_t a; // types 20, 21, 23, 24, 25, 26
    int32_t b; // types 20, 24, 25
};

struct NotificationBody
{
    uint16_t code; // 0x0201 fills i1 and i2, 0x0501 all three
    int32_t i1;
    int32_t i2;
    int32_t i3;
};

union ManagementBody
{
    SearchRequestBody searchRequest;   // type 0
    SearchReplyBody searchReply;       // type 1
    StatusBody status;                 // types 3, 5
    FirmwareBlockBody firmwareBlock;   // type 4
    ParamRequest paramRequest;         // type 8
    ParamResponse paramResponse;       // type 9
    TrapBody trap;                     // types 20 to 26
    NotificationBody notification;     // version 4, type 0
};

struct ManagementMessage
{
    int32_t version; // EMessageVersion; the program always sends 0
    int32_t sequence;
    unsigned char source[MacLength];
    unsigned char destination[MacLength];
    ManagementBody body;
    int32_t type;    // EPduType
};
