#pragma once

#include <string>

// Address texts of the switch's "ap-ip-vlan-address" value
// ("192.168.0.10/24" or "dhcp").

// Four dot-separated decimal parts of 0 to 255, each rewritten in its plain
// decimal form ("192.168.000.010" gives "192.168.0.10"); false otherwise.
bool NormalizeIpv4Address(const std::string &text, std::string *normalized);

// A dotted mask whose 32 bits are ones followed only by zeros, as the number
// of ones in decimal ("255.255.255.0" gives "24"); false otherwise.
bool SubnetMaskToPrefixLength(const std::string &mask, std::string *prefix);

// A decimal prefix length as a dotted mask ("20" gives "255.255.240.0");
// lengths above 32 give all ones, below 0 all zeros. False when the text is
// not a decimal number.
bool PrefixLengthToSubnetMask(const std::string &prefix, std::string *mask);
