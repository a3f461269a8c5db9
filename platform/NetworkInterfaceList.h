#pragma once

#include <QByteArray>
#include <QList>

// One network interface of the PC as the switch layer needs it: the name the
// capture library uses, the flags that say whether frames can flow, its own
// MAC address and its IP addresses.
struct NetworkInterfaceEntry
{
    QByteArray name;
    bool up = false;
    bool running = false;
    bool ethernet = false;          // Ethernet framing (not loopback, tunnel, CAN, ...)
    bool loopback = false;
    QByteArray mac;                 // 6 bytes, empty when the interface has none
    QList<QByteArray> addresses;    // IP addresses as text, in the system's order
};

QList<NetworkInterfaceEntry> ListNetworkInterfaces();

// A compact description of the whole interface set (names, up and running
// flags, MACs and addresses, sorted by name). Two calls give equal results
// exactly when nothing of that changed in between; the adapter watch compares
// successive values instead of subscribing to change notifications.
QByteArray NetworkInterfaceFingerprint();
