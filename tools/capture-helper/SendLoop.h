#pragma once

#include <string>

struct pcap;
typedef struct pcap pcap_t;

// Sends each frame the window hands over that the switch protocol may send,
// answering each, until the window's end of the socket closes; the exit
// status.
int RunSendLoop(pcap_t *capture, int windowFd, const std::string &adapter);
