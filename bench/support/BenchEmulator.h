#pragma once

#include "NetnsVethPair.h"
#include "SwitchEmulatorProcess.h"

#include <QString>

#include <cstdio>

#include <unistd.h>

// The switch link's benchmarks run against the switch emulator across a veth
// pair of their own, which needs root. Without it a benchmark says so and is
// not run (exit 0); a set-up that fails is said and is a failed run.
inline bool BenchHasRoot(const char *bench)
{
    if (geteuid() == 0)
        return true;
    std::printf("%s: needs root (network namespace, veth pair, capture)\n", bench);
    return false;
}

inline bool StartBenchEmulator(const char *bench, NetnsVethPair &pair, SwitchEmulatorProcess &emulator)
{
    QString error;
    if (pair.Create(&error) && emulator.Start(pair, &error))
        return true;
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(error));
    return false;
}
