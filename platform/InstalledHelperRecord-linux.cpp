#include "InstalledHelperRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace {

// Far above what the installer writes (a digest, a build identity and a few
// numbers); a larger file is not its record.
constexpr size_t kMaxRecord = 4096;

// A decimal number of digits alone that fits in T.
template <class T>
bool ParseNumber(const std::string &text, T &value)
{
    if (text.empty() || text.size() > 20)
        return false;
    unsigned long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const unsigned digit = unsigned(c - '0');
        if (number > (std::numeric_limits<unsigned long long>::max() - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    if (number > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return false;
    value = static_cast<T>(number);
    return true;
}

} // namespace

InstalledHelperRecord ParseInstalledHelperRecord(const std::string &text)
{
    InstalledHelperRecord record;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
        if (key == "build") {
            record.build = value;
        } else if (key == "owner") {
            record.ownerKnown = ParseNumber(value, record.owner);
        } else if (key == "installed") {
            record.installedKnown = ParseNumber(value, record.installed);
        }
    }
    return record;
}

bool ReadInstalledHelperRecord(const std::string &helperPath, InstalledHelperRecord &record)
{
    const std::string path = helperPath + ".installed";
    // Not followed if a link, and never waiting on a FIFO put at its name.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    std::string text;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == 0
              && !(info.st_mode & (S_IWGRP | S_IWOTH)) && size_t(info.st_size) <= kMaxRecord;
    if (ok) {
        // One byte more than the limit tells a file that grew since fstat.
        char buffer[kMaxRecord + 1];
        size_t got = 0;
        while (got < sizeof buffer) {
            const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += size_t(n);
        }
        ok = ok && got <= kMaxRecord;
        text.assign(buffer, got);
    }
    close(fd);
    if (!ok)
        return false;
    record = ParseInstalledHelperRecord(text);
    return true;
}
