#pragma once

#include <QByteArray>
#include <QList>

// The value of one line ("Uid:", "CapEff:") of a /proc/PID/status text;
// empty when it has none.
inline QByteArray ProcStatusLine(const QByteArray &status, const char *key)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed();
    return QByteArray();
}
