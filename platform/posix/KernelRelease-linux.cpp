/*
 * Takes the leading two numbers of uname's release text; a release with only one number gives
 * minor 0.
 */
#include "KernelRelease.h"

#include <sys/utsname.h>

#include <cerrno>
#include <cstdio>

extern "C" int tess_kernel_release(unsigned *major, unsigned *minor)
{
    utsname name;
    if (uname(&name) != 0)
        return errno;
    unsigned maj = 0, min = 0;
    if (std::sscanf(name.release, "%u.%u", &maj, &min) < 1)
        return EINVAL;
    *major = maj;
    *minor = min;
    return 0;
}
