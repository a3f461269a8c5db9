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

// The record after its digest line: the build the copy is of (the only
// build this installer installs) and the file it was installed as.
std::string AfterDigest(const struct stat &installed)
{
    return std::string("build ") + CaptureHelperBuild::Identity + "\ninode " + std::to_string(installed.st_ino)
           + "\nsize " + std::to_string(installed.st_size) + "\nchanged " + std::to_string(installed.st_ctim.tv_sec)
           + "." + std::to_string(installed.st_ctim.tv_nsec) + "\n";
}

// "sha256 " and 64 lower-case hex digits and a line break.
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

} // namespace

std::string InstalledRecordName(const std::string &name) { return name + ".installed"; }

std::string InstalledRecordText(const std::vector<char> &content, const struct stat &installed)
{
    return "sha256 " + Sha256Hex(content) + "\n" + AfterDigest(installed);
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
    const size_t digest = DigestLine(record);
    if (digest == 0 || record.compare(digest, std::string::npos, AfterDigest(info)) != 0) {
        reason = name + " is not a copy of this build's helper";
        return false;
    }
    return true;
}
