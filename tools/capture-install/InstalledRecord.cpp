#include "InstalledRecord.h"

#include "CaptureHelperBuild.h"
#include "InstallCopy.h"
#include "Sha256.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

std::string Capability(int fd)
{
    // The copy is opened as a path only: its capability is read through
    // the descriptor's own name.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    char value[64];
    const ssize_t length = getxattr(path.c_str(), "security.capability", value, sizeof value);
    return length > 0 ? std::string(value, size_t(length)) : std::string();
}

// The entry `name` of the folder, not followed if a link, and its stat; -1
// and why when it cannot be opened.
int OpenEntry(int folderFd, const std::string &name, int flags, struct stat &info, std::string &reason)
{
    const int fd = openat(folderFd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &info) != 0) {
        reason = name + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

bool ReadRecord(int folderFd, const std::string &name, std::string &text, std::string &reason)
{
    struct stat info;
    const int fd = OpenEntry(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY, info, reason);
    if (fd < 0)
        return false;
    std::vector<char> content;
    const bool ok = S_ISREG(info.st_mode) && info.st_uid == 0 && info.st_nlink == 1
                    && !(info.st_mode & (S_IWGRP | S_IWOTH)) && ReadWhole(fd, content, reason);
    close(fd);
    if (!ok) {
        reason = name + " is not root's record";
        return false;
    }
    text.assign(content.begin(), content.end());
    return true;
}

// "sha256 " and 64 lower-case hex digits and a line break: its length, or 0.
size_t DigestLine(const std::string &record)
{
    const std::string head = "sha256 ";
    const size_t length = head.size() + 64 + 1;
    if (record.size() < length || record.compare(0, head.size(), head) != 0 || record[length - 1] != '\n')
        return 0;
    for (size_t i = head.size(); i < length - 1; ++i)
        if (!std::isdigit(static_cast<unsigned char>(record[i])) && (record[i] < 'a' || record[i] > 'f'))
            return 0;
    return length;
}

// The end of the line at `at` that is `head` and a number, or npos.
size_t NumberLine(const std::string &record, size_t at, const std::string &head)
{
    if (at == std::string::npos || record.compare(at, head.size(), head) != 0)
        return std::string::npos;
    size_t end = at + head.size();
    const size_t first = end;
    while (end < record.size() && end - first < 20 && std::isdigit(static_cast<unsigned char>(record[end])))
        ++end;
    return end > first && end < record.size() && record[end] == '\n' ? end + 1 : std::string::npos;
}

// The record's lines after the build's: the file the copy was installed as.
std::string FileLines(const struct stat &installed)
{
    return "inode " + std::to_string(installed.st_ino) + "\nsize " + std::to_string(installed.st_size) + "\nchanged "
           + std::to_string(installed.st_ctim.tv_sec) + "." + std::to_string(installed.st_ctim.tv_nsec) + "\n";
}

// Whether the copy holds the bytes its record's digest names, where this
// user may read it; one who may not (a login older than the grant) has the
// record's word, the file it names being the copy, alone.
bool CopyHasDigest(int folderFd, const std::string &name, const struct stat &info, const std::string &digest,
                   std::string &reason)
{
    const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        return true;
    if (fd < 0) {
        reason = name + ": " + std::strerror(errno);
        return false;
    }
    std::vector<char> content;
    struct stat asRead;
    const bool read = ReadWhole(fd, content, reason, &asRead);
    close(fd);
    if (!read || asRead.st_dev != info.st_dev || asRead.st_ino != info.st_ino) {
        reason = name + (read ? std::string(" was replaced while it was checked") : ": " + reason);
        return false;
    }
    if (Sha256Hex(content) != digest) {
        reason = name + " is not the copy its record names: its digest differs";
        return false;
    }
    return true;
}

} // namespace

std::string InstalledRecordName(const std::string &name) { return name + ".installed"; }

std::string InstalledRecordText(const std::vector<char> &content, uid_t owner, time_t when,
                                const struct stat &installed)
{
    return "sha256 " + Sha256Hex(content) + "\nbuild " + CaptureHelperBuild::Identity + "\nowner "
           + std::to_string(owner) + "\ninstalled " + std::to_string(when) + "\n" + FileLines(installed);
}

bool InstallIsCurrent(int folderFd, const std::string &name, gid_t group, std::string &reason)
{
    struct stat info;
    const int fd = OpenEntry(folderFd, name, O_PATH, info, reason);
    if (fd < 0)
        return false;
    const std::string capability = Capability(fd);
    close(fd);
    if (!S_ISREG(info.st_mode) || info.st_uid != 0 || info.st_gid != group || (info.st_mode & 07777) != 0750
        || info.st_nlink != 1) {
        reason = name + " is not root:" + std::to_string(group) + " 0750";
        return false;
    }
    if (capability != NetRawCapability()) {
        reason = name + " does not hold cap_net_raw (and only that)";
        return false;
    }
    std::string record;
    if (!ReadRecord(folderFd, InstalledRecordName(name), record, reason))
        return false;
    // Whose build and when are for the window to tell; any value is current.
    const size_t digest = DigestLine(record);
    const std::string build = std::string("build ") + CaptureHelperBuild::Identity + "\n";
    size_t at = digest != 0 && record.compare(digest, build.size(), build) == 0 ? digest + build.size()
                                                                                 : std::string::npos;
    at = NumberLine(record, NumberLine(record, at, "owner "), "installed ");
    if (at == std::string::npos || record.compare(at, std::string::npos, FileLines(info)) != 0) {
        reason = name + " is not a copy of this build's helper";
        return false;
    }
    return CopyHasDigest(folderFd, name, info, record.substr(7, 64), reason);
}
