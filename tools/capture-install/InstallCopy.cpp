#include "InstallCopy.h"

#include "InstallStep.h"
#include "InstalledRecord.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <endian.h>

namespace {

constexpr size_t kMaxProgram = 64u << 20;

const char kChanged[] = "changed while it was read: is a build running? build, then grant again";

std::string Failure(const std::string &what) { return what + ": " + std::strerror(errno); }

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_nlink == b.st_nlink
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool WriteAll(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t wrote = write(fd, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// The dot-names a grant gives its file between naming and renaming it: in
// a folder only root may write, any such name is one a grant left.
std::string TempPrefix(const std::string &name) { return "." + name + "."; }

bool RemoveLeftovers(int dirFd, const std::string &name, std::string &reason)
{
    const int listFd = dup(dirFd);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        reason = Failure("list the folder");
        return false;
    }
    const std::string prefix = TempPrefix(name);
    bool ok = true;
    while (const dirent *entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 && unlinkat(dirFd, entry->d_name, 0) != 0) {
            reason = Failure(std::string("remove ") + entry->d_name);
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

struct Placed
{
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool granted;
};

// Writes `content` to a new file in `dirFd` with `how`, then puts it in
// place as `name`; `installed` is the file as it stands there.
bool PutInPlace(int dirFd, const std::string &name, const char *data, size_t size, const Placed &how,
                struct stat &installed, std::string &reason)
{
    const std::string temp = TempPrefix(name) + std::to_string(getpid());
    int fd = openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR))   // a file system without unnamed files
        fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = Failure("create a file for " + name);
        return false;
    }
    InstallStep("opened");
    // The owner first: changing it clears a file capability.
    std::string failed;
    if (!WriteAll(fd, data, size))
        failed = "write";
    else if (InstallStep("written"), fchown(fd, how.owner, how.group) != 0)
        failed = "chown";
    else if (InstallStep("owned"), fchmod(fd, how.mode) != 0)
        failed = "chmod";
    else if (InstallStep("moded"), how.granted
                 && fsetxattr(fd, "security.capability", NetRawCapability().data(), NetRawCapability().size(), 0) != 0)
        failed = "set cap_net_raw on";
    else if (InstallStep("granted"), fsync(fd) != 0)
        failed = "fsync";
    else if (InstallStep("synced"), unnamed && linkat(fd, "", dirFd, temp.c_str(), AT_EMPTY_PATH) != 0)
        failed = "name";
    else if (InstallStep("named"), renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0)
        failed = "rename";
    else if (InstallStep("renamed"), fstat(fd, &installed) != 0)
        failed = "stat";
    const int error = errno;
    close(fd);
    if (failed.empty())
        return true;
    reason = failed + " " + name + ": " + std::strerror(error);
    unlinkat(dirFd, temp.c_str(), 0);
    return false;
}

} // namespace

bool ReadWhole(int fd, std::vector<char> &content, std::string &reason)
{
    content.clear();
    struct stat before, after;
    if (fstat(fd, &before) != 0) {
        reason = Failure("stat");
        return false;
    }
    if (before.st_size < 0 || size_t(before.st_size) > kMaxProgram) {
        reason = "larger than any capture helper";
        return false;
    }
    content.reserve(size_t(before.st_size));
    char block[65536];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = Failure("read");
            return false;
        }
        if (got == 0)
            break;
        if (content.size() + size_t(got) > size_t(before.st_size)) {
            reason = kChanged;
            return false;
        }
        content.insert(content.end(), block, block + got);
        InstallStep("reading");
    }
    if (fstat(fd, &after) != 0) {
        reason = Failure("stat");
        return false;
    }
    if (!SameFile(before, after) || content.size() != size_t(before.st_size)) {
        reason = kChanged;
        return false;
    }
    return true;
}

std::string NetRawCapability()
{
    vfs_cap_data caps = {};
    caps.magic_etc = htole32(VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE);
    caps.data[0].permitted = htole32(1u << CAP_NET_RAW);
    return std::string(reinterpret_cast<const char *>(&caps), XATTR_CAPS_SZ_2);
}

bool InstallGranted(int folderFd, const std::string &name, const std::vector<char> &content, gid_t group,
                    std::string &reason)
{
    // Read, sync and lock need a descriptor opened for reading the folder.
    const int dirFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        reason = Failure("open the folder");
        return false;
    }
    bool ok = true;
    if (flock(dirFd, LOCK_EX) != 0) {
        reason = Failure("lock the folder");
        ok = false;
    }
    ok = ok && RemoveLeftovers(dirFd, name, reason);
    struct stat installed, recorded;
    ok = ok && PutInPlace(dirFd, name, content.data(), content.size(), Placed{0, group, 0750, true}, installed, reason);
    if (ok) {
        const std::string record = InstalledRecordText(content, installed);
        ok = PutInPlace(dirFd, InstalledRecordName(name), record.data(), record.size(), Placed{0, 0, 0644, false},
                        recorded, reason);
    }
    if (ok && (InstallStep("recorded"), fsync(dirFd) != 0)) {
        reason = Failure("fsync the folder");
        ok = false;
    }
    close(dirFd);
    return ok;
}
