#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a Dante device peer holds and answers with: its capabilities, names,
// properties, channels and flows, and the faults it should show, by opcode.
struct DanteDeviceModel
{
    struct TxChannel
    {
        std::string name;
    };
    struct RxChannel
    {
        std::string name;
        std::string subChannel;  // both empty: not subscribed
        std::string subDevice;
        uint16_t flags = 0;
    };
    struct Address
    {
        uint32_t ipv4 = 0;  // host order
        uint16_t port = 0;
    };
    struct TxFlow
    {
        uint16_t id = 1;
        uint16_t flags = 0;  // bit 0 clear: multicast
        std::string name;
        std::vector<Address> addresses;
        std::vector<uint16_t> slotChannels;  // transmit channel id per slot, 0 empty
    };
    struct RxFlow
    {
        uint16_t id = 1;
        uint16_t flags = 0x0001;
        std::vector<Address> addresses;  // one per interface
        std::vector<std::vector<uint16_t>> slotChannels;  // receive channel ids per slot
    };

    enum class Fault
    {
        None,
        Silence,          // no answer at all
        WrongPort,        // answer from another port than the advertised one
        IdBeyondCount,    // a list item whose id is one more than the count
        CountsChange,     // capabilities answer one more transmit channel each time
        OffsetOutside,    // a heap offset pointing past the end of the message
        CutReply,         // the answer loses its last bytes, length field unchanged
        NoCapabilities,   // capabilities answered with 0x0601 in 10 bytes
    };

    uint16_t arcVersion = 0x2701;     // what the reply headers carry
    uint16_t capabilityFlags = 0;
    uint16_t maxTxFlowSlots = 4;
    uint16_t maxRxFlowSlots = 4;
    uint16_t maxTxFlows = 8;
    uint16_t maxRxFlows = 8;
    uint16_t interfaces = 1;
    uint32_t features = 0;
    std::string defaultName = "stagebox";
    std::vector<TxChannel> tx;
    std::vector<RxChannel> rx;
    std::vector<std::string> txLabels;  // one per label slot, empty: none
    std::vector<TxFlow> txFlows;
    std::vector<RxFlow> rxFlows;
    std::map<uint16_t, uint32_t> properties;  // id -> value (u16 ones too)
    // Bytes of each receive flow slot record; 0: enough for every receive
    // channel (more than a datagram holds once a device has thousands).
    uint16_t rxSlotBytes = 0;
    unsigned itemsPerPage = 16;
    std::map<uint16_t, Fault> faults;  // by request opcode

    // A small stage box: four transmit and four receive channels, one
    // multicast transmit flow, one unicast receive flow, 1 ms latency.
    static DanteDeviceModel StageBox();
};
