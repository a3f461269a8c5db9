/*
 * Finds this process's own running helpers by walking /proc, matching the command line, the parent
 * process id and the process state.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>
#include <unistd.h>

// The capture helpers this process started that still run; only those of one
// mode ("capture" or "send") when `mode` is given.
inline QList<pid_t> HelperChildren(const char *mode = nullptr)
{
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and these opens, so one that cannot be read is
        // skipped.
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        const QByteArray statLine = stat.readAll();
        // The program name in parentheses may itself hold spaces, so the split starts after the
        // last ')': "12 (a b) S 7" gives state "S" and parent 7.
        const QList<QByteArray> fields = statLine.mid(statLine.lastIndexOf(')') + 2).split(' ');
        if (args.size() >= 2 && args[0] == "tess-capture-helper" && (!mode || args[1] == mode) && fields.size() > 1
            && fields[1].toInt() == getpid() && fields[0] != "Z")
            found.append(pid);
    }
    return found;
}
