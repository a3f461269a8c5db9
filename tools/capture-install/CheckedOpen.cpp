/*
 * Opens a folder or file by walking its absolute path from / one component at a time, each opened
 * relative to the descriptor of the folder before, so that the folder checked is the one the next
 * step starts from. The three public functions share this walk and differ in the rule they pass
 * and in what they check of the last entry. A descriptor returned is the caller's to close; on -1
 * none is left open.
 */
#include "CheckedOpen.h"

#include "InstallStep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool OwnedByTrusted(const CheckedOpen &rule, const struct stat &info)
{
    return info.st_uid == 0 || info.st_uid == rule.trusted;
}

// Group write counts as others' whatever the group is: 0755 passes, 0775 does not.
bool OthersMayWrite(const struct stat &info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The folders here are root's, so a member passes through the group's x
// when the folder is of the group (the group's bits then decide, not the
// others'), through the others' x otherwise.
bool GroupMayPass(const CheckedOpen &rule, const struct stat &info, const std::string &path, std::string &reason)
{
    if (!rule.groupPasses)
        return true;
    const bool ofTheGroup = info.st_gid == rule.group;
    // A folder 0750 of group 0, asked about group 1000, is judged by the others' x it lacks and
    // refused.
    if (info.st_mode & (ofTheGroup ? S_IXGRP : S_IXOTH))
        return true;
    reason = (path.empty() ? std::string("/") : path) + " may not be entered by group " + std::to_string(rule.group)
             + (ofTheGroup ? " (chmod g+x)" : " (chmod o+x)") + ": its members could not start the helper";
    return false;
}

std::vector<std::string> Components(const std::string &path)
{
    std::vector<std::string> parts;
    // Starts past the leading slash, so Absolute must have passed first. Empty parts are dropped:
    // /usr//lib/ gives usr and lib, and / gives none.
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The entry `path` (described by `info`) below the folder described by
// `parentInfo` may be trusted: it is ours, and no one else can rename it away.
bool EntryIsSafe(const CheckedOpen &rule, const struct stat &parentInfo, const struct stat &info,
                 const std::string &path, std::string &reason)
{
    if (!OwnedByTrusted(rule, info)) {
        reason = path + " belongs to uid " + std::to_string(info.st_uid);
        return false;
    }
    // A sticky folder such as /tmp (1777) passes, since the entry below it is judged on its own; a
    // file that others may write to is refused even with the sticky bit.
    if (OthersMayWrite(info) && !(S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX))) {
        reason = path + " may be written by others";
        return false;
    }
    // Write permission on a folder is enough to rename or replace its entries, whoever owns them,
    // unless the sticky bit is set.
    if (OthersMayWrite(parentInfo) && !(parentInfo.st_mode & S_ISVTX)) {
        reason = "the folder of " + path + " may be written by others";
        return false;
    }
    return true;
}

// Opens the first `count` folders of `parts` from /; returns the descriptor
// of the deepest one and its stat in `last`.
int WalkFolders(const CheckedOpen &rule, const std::vector<std::string> &parts, size_t count, bool create,
                struct stat &last, std::string &reason)
{
    // O_PATH asks no read permission of a folder and is enough for fstat and openat. / must be
    // root's even when the rule trusts another uid.
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &last) != 0 || last.st_uid != 0 || (OthersMayWrite(last) && !(last.st_mode & S_ISVTX))) {
        reason = "/ is not root's alone";
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (!GroupMayPass(rule, last, std::string(), reason)) {
        close(fd);
        return -1;
    }
    std::string walked;
    for (size_t i = 0; i < count; ++i) {
        walked += '/' + parts[i];
        if (parts[i] == "." || parts[i] == "..") {
            reason = walked + ": not a plain path";
            close(fd);
            return -1;
        }
        // With O_PATH, O_NOFOLLOW alone would open a link itself; O_DIRECTORY makes that fail with
        // ENOTDIR, which is why the message below speaks of a link or not a folder.
        const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = openat(fd, parts[i].c_str(), flags);
        // Another grant may make the folder between the two calls: then
        // its folder is opened, and checked, as if it had been there.
        if (next < 0 && errno == ENOENT && create
            && (InstallStep("making a folder"), mkdirat(fd, parts[i].c_str(), 0755) == 0 || errno == EEXIST))
            next = openat(fd, parts[i].c_str(), flags);
        struct stat info;
        if (next < 0) {
            const int error = errno;
            reason = walked + (error == ENOTDIR || error == ELOOP ? std::string(": a link or not a folder")
                                                                  : std::string(": ") + std::strerror(error));
            close(fd);
            return -1;
        }
        const bool ok = fstat(next, &info) == 0 && EntryIsSafe(rule, last, info, walked, reason)
                        && GroupMayPass(rule, info, walked, reason);
        // Moving on before ok is looked at leaves one descriptor open either way, so a refusal has
        // just fd to close.
        close(fd);
        fd = next;
        last = info;
        if (!ok) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

bool Absolute(const std::string &path, std::string &reason)
{
    if (!path.empty() && path[0] == '/')
        return true;
    reason = path + ": not an absolute path";
    return false;
}

} // namespace

int OpenCheckedFolder(const CheckedOpen &rule, const std::string &path, bool create, std::string &reason)
{
    if (!Absolute(path, reason))
        return -1;
    const std::vector<std::string> parts = Components(path);
    struct stat last;
    return WalkFolders(rule, parts, parts.size(), create, last, reason);
}

int OpenInstallFolder(const std::string &path, gid_t group, bool create, std::string &reason)
{
    const int fd = OpenCheckedFolder(CheckedOpen{0, true, group}, path, create, reason);
    struct stat info;
    // The walk accepts a sticky folder others may write to, such as one of mode 1777; the install
    // folder itself may not be one.
    if (fd >= 0 && (fstat(fd, &info) != 0 || OthersMayWrite(info))) {
        reason = path + " may be written by others";
        close(fd);
        return -1;
    }
    return fd;
}

int OpenCheckedFile(const CheckedOpen &rule, const std::string &path, bool singleLink, std::string &reason)
{
    if (!Absolute(path, reason))
        return -1;
    const std::vector<std::string> parts = Components(path);
    if (parts.empty()) {
        reason = path + ": not a file";
        return -1;
    }
    struct stat folder;
    // The walk stops one part short, at the file's folder, whose stat EntryIsSafe needs below.
    // Folders missing on the way are an error here.
    const int dir = WalkFolders(rule, parts, parts.size() - 1, false, folder, reason);
    if (dir < 0)
        return -1;
    // Non-blocking: a FIFO in the file's place must not hold the grant up.
    const int fd = openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Taken at once, as close may overwrite errno before the reason is written.
    const int error = errno;
    close(dir);
    InstallStep("file open");
    if (fd < 0) {
        reason = path + (error == ELOOP ? ": a link" : std::string(": ") + std::strerror(error));
        return -1;
    }
    // Asked of the open descriptor, so another file renamed over the path from here on cannot
    // change what is judged. A last part of . or .. opens a folder and fails the regular file
    // test.
    struct stat info;
    bool ok = fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        reason = path + ": not a regular file";
        ok = false;
    } else if (ok && singleLink && info.st_nlink == 0) {
        reason = path + ": was replaced or removed while it was opened: is a build running? build, then grant again";
        ok = false;
    } else if (ok && singleLink && info.st_nlink != 1) {
        reason = path + ": has other hard links";
        ok = false;
    } else if (ok) {
        ok = EntryIsSafe(rule, folder, info, path, reason);
    }
    if (!ok) {
        close(fd);
        return -1;
    }
    return fd;
}
