#pragma once

#include <QString>

// A dotted-decimal IPv4 address as a switch reports it: exactly four decimal
// numbers from 0 to 255 (one to three digits each) between dots. Returns the
// address rebuilt from the four numbers, leading zeros dropped
// ("192.168.000.010" gives "192.168.0.10"); an empty text for anything else.
QString NormalizedIpv4Text(const QString &text);
