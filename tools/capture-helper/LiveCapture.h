#pragma once

#include <string>

struct pcap;
typedef struct pcap pcap_t;

// Opens the live capture on the adapter as the window's link needs it; null,
// with the reason, when it cannot be had.
pcap_t *OpenLiveCapture(const char *adapter, bool forSending, std::string &reason);
