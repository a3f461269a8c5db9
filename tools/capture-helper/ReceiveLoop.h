#pragma once

struct pcap;
typedef struct pcap pcap_t;

// Passes every captured frame of the management EtherType up to the window
// until its end of the socket closes or the capture fails; the exit status.
int RunReceiveLoop(pcap_t *capture, int windowFd);
