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
    bool ethernet = false;          // Ethernet framing, wired or wireless (not loopback, tunnel, CAN, ...)
    bool loopback = false;
    QByteArray mac;                 // 6 bytes, empty when the interface has none
    QList<QByteArray> addresses;    // IP addresses as text, in the system's order
};

QList<NetworkInterfaceEntry> ListNetworkInterfaces();

// Whether an interface of this kind (a QNetworkInterface::InterfaceType) carries
// Ethernet frames: a wired adapter, and a wireless one, which the system hands
// Ethernet frames as well; a PC may reach the switches through an access point.
bool IsEthernetFramedInterfaceType(int type);

// A compact description of the whole interface set (names, up and running
// flags, MACs and addresses, sorted by name). Two calls give equal results
// exactly when nothing of that changed in between; the adapter watch compares
// successive values instead of subscribing to change notifications.
QByteArray NetworkInterfaceFingerprint();
