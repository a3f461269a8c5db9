#pragma once

#include <QStringList>

// The PC's adapter list and neighbour table as text lines in the shapes the
// address lookups read: the adapter list like "ipconfig /all" (a header line
// per adapter, then indented "Physical Address" and "IPv4 Address" lines),
// the neighbour table like "arp -a" (address, MAC in hyphen form, type).
// Lines end in "\r" as the Windows commands' output does once split at "\n".
// Read straight from the system: no process or shell is started.

// Returns 0 and fills `lines`, or -1 when the source cannot be read.
int ReadAdapterListLines(QStringList &lines);
int ReadNeighbourTableLines(QStringList &lines);

// The rendering of /proc/net/arp text, split out so that it can be tested on
// fixed input: only completed entries are kept.
QStringList RenderNeighbourTable(const QString &procNetArp);
