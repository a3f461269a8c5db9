#pragma once

// The management group addresses: the maker's organisation prefix with the
// group bit set, then one of four suffixes.
constexpr unsigned char ManagementGroupPrefix[3] = {0x03, 0x4B, 0x58};
constexpr unsigned char ManagementGroupToSwitches = 0x12; // every frame we send, and the search
constexpr unsigned char ManagementGroupReplies = 0x13;    // accepted on receive
constexpr unsigned char ManagementGroupUnused = 0x14;     // neither sent to nor accepted
constexpr unsigned char ManagementGroupTraps = 0x15;      // accepted on receive
constexpr unsigned char ManagementEtherType[2] = {0xE8, 0x12};

inline void ManagementGroupAddress(unsigned char suffix, unsigned char out[6])
{
    out[0] = ManagementGroupPrefix[0];
    out[1] = ManagementGroupPrefix[1];
    out[2] = ManagementGroupPrefix[2];
    out[3] = 0x00;
    out[4] = 0xE8;
    out[5] = suffix;
}
