#pragma once

#include <string>

struct pcap;
typedef struct pcap pcap_t;

// Passes every captured frame of the management EtherType up to the window
// on `frameFd`, and sends what the window hands over on `sendFd` as the send
// loop does, with the one capture: one process, so that a request's frame
// and its reply meet one helper that is already looking. Ends when the
// window's end of `frameFd` closes or the capture fails; the exit status.
int RunCaptureLoop(pcap_t *capture, int frameFd, int sendFd, const std::string &adapter);
