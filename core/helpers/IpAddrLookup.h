#pragma once

#include <QString>
#include <QStringList>

// Address lookups in the text of the PC's adapter list ("ipconfig /all"
// shape) and neighbour table ("arp -a" shape). The key is the MAC as 12 hex
// digits; the result is an IPv4 address text, or empty.
QString FindIpInIpconfigLines(const QString &macHex, const QStringList &lines);
QString FindIpInArpLines(const QString &macHex, const QStringList &lines);
