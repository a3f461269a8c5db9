#pragma once

#include <QtTest>
#include <unistd.h>

// CTest counts exit code 77 as skipped (SKIP_RETURN_CODE). A whole test
// program that cannot run here (no root, no tool) exits with it and says why.
[[noreturn]] inline void SkipWholeTest(const char *reason)
{
    fprintf(stderr, "SKIP: %s\n", reason);
    fflush(stderr);
    _exit(77);
}

inline void RequireRootOrSkip()
{
    if (geteuid() != 0)
        SkipWholeTest("needs root (network namespaces, veth pairs, capture rights); CI runs it as root");
}
