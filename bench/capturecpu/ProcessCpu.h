#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>
#include <time.h>
#include <unistd.h>

// Processor time in nanoseconds, from the scheduler's own account (finer
// than the 10 ms ticks of /proc/PID/stat, which an idle process never
// reaches): of a single-threaded process, or of a thread of this one.
inline long long TaskCpuNs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    return stat.readAll().split(' ').value(0).toLongLong();
}

// Of this whole process, every thread that ran so far.
inline long long OwnCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// The capture helpers this process started and that still run.
inline QList<pid_t> HelperChildren()
{
    QList<pid_t> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (cmdline.readAll().startsWith("tess-capture-helper") && fields.size() > 1 && fields[1].toInt() == getpid()
            && fields[0] != "Z")
            found.append(pid);
    }
    return found;
}

inline long long HelpersCpuNs(const QList<pid_t> &helpers)
{
    long long total = 0;
    for (pid_t pid : helpers)
        total += qMax(0LL, TaskCpuNs(pid));
    return total;
}
