#include "ErrorText.h"

#include <cstdio>
#include <cstring>

extern "C" const char *tess_error_text(int number, char *buf, size_t size)
{
    if (!buf || size == 0)
        return "";
    // glibc's C++ builds have _GNU_SOURCE, whose strerror_r returns the text
    // (in buf or a static string of its own) rather than a status.
    const char *text = strerror_r(number, buf, size);
    if (text != buf)
        std::snprintf(buf, size, "%s", text ? text : "");
    return buf;
}
