#pragma once

#include <QByteArray>
#include <QString>

// The local-socket names of the single-instance check. A plain local socket
// name on Linux lives in a folder all users share, so another user could take
// it first and make every start of ours exit, or freeze our window. We use a
// full path in the user's own runtime folder (mode 0700) instead, or, when
// there is none, in a folder of the user's own in the temporary folder. Empty
// when neither is private: the program then runs without the check.
QString SingleInstanceSocketPath(const QString &name);

// The name the window listens on for the wake-up block.
inline QString WakeUpServerName()
{
    return QStringLiteral("Vrd-Monitor_MultiStart");
}

// The 26-byte block a second start sends: a QDataStream (Qt_5_6) holding the
// count of the bytes that follow (18) and "Multi-StartUp" as a zero-terminated
// string.
QByteArray BuildWakeUpBlock();
