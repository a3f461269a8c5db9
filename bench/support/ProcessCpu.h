#pragma once

#include "HelperChildren.h"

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

inline long long HelpersCpuNs(const QList<pid_t> &helpers)
{
    long long total = 0;
    for (pid_t pid : helpers)
        total += qMax(0LL, TaskCpuNs(pid));
    return total;
}
