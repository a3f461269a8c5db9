#pragma once

#include <QDateTime>
#include <QString>

// A time as the message area shows it: the system locale's long date and
// time, so that a time inside a message reads like the rows' own.
QString MessageTimeText(const QDateTime &time);
