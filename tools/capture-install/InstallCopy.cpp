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

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <endian.h>

namespace {

constexpr size_t kMaxProgram = 64u << 20;

const char kChanged[] = "changed while it was read: is a build running? build, then grant again";

// Grants take turns through this file, which only root may open: a lock on
// anything others may open (the folder itself) would let any user hold
// every grant up. It stays, empty, between grants.
const char kLockName[] = ".tess-capture-install.lock";

// A build writes the helper in more than one go (the linker writes the
// build-id last, in place): one changed this recently may not be whole yet.
constexpr time_t kSettledSeconds = 2;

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

void Nap()
{
    const timespec tenth{0, 100 * 1000 * 1000};
    nanosleep(&tenth, nullptr);
}

// Opens the grants' lock file (made when missing) and takes it, waiting a
// bounded time while another grant holds it; -1 and why otherwise.
int TakeLock(int dirFd, std::string &reason)
{
    const int fd = openat(dirFd, kLockName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat info;
    if (fd < 0 && errno == ELOOP) {
        reason = std::string(kLockName) + " is a link, not a file only root may open: remove it, then grant again";
        return -1;
    }
    if (fd < 0 || fstat(fd, &info) != 0) {
        reason = Failure(std::string("open ") + kLockName);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != 0 || info.st_nlink != 1 || (info.st_mode & 077) != 0) {
        reason = std::string(kLockName) + " is not a file only root may open: remove it, then grant again";
        close(fd);
        return -1;
    }
    for (int tries = 0;; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            reason = Failure(std::string("lock ") + kLockName);
            break;
        }
        InstallStep("lock busy");
        if (tries >= kInstallLockWaitTenths) {
            reason = "another grant is running (it holds " + std::string(kLockName) + "): grant again once it ends";
            break;
        }
        Nap();
    }
    close(fd);
    return -1;
}

// The dot-name a grant gives its file between naming and renaming it, and
// whether `entry` is one a grant left. The marker word sets these apart from
// what an administrator keeps there: a backup's name may end in digits
// alone (a date), never in the marker and a process id.
std::string TempPrefix(const std::string &name) { return "." + name + ".tess-install-"; }
std::string TempName(const std::string &name) { return TempPrefix(name) + std::to_string(getpid()); }

bool IsTempOf(const char *entry, const std::string &name)
{
    const std::string prefix = TempPrefix(name);
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char *pid = entry + prefix.size();
    const size_t digits = std::strlen(pid);
    if (digits == 0 || digits > 10 || pid[0] == '0')
        return false;
    for (const char *c = pid; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

// Removes the files grants cut short left of `names`: regular files of
// their temp names only; whatever else is there (an administrator's
// backup, a folder) stays.
bool RemoveLeftovers(int dirFd, const std::vector<std::string> &names, std::string &reason)
{
    const int listFd = dup(dirFd);
    DIR *dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            close(listFd);
        reason = Failure("list the folder");
        return false;
    }
    bool ok = true;
    while (const dirent *entry = readdir(dir)) {
        bool ours = false;
        for (const std::string &name : names)
            ours = ours || IsTempOf(entry->d_name, name);
        struct stat info;
        if (!ours || fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (unlinkat(dirFd, entry->d_name, 0) != 0) {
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
    const std::string temp = TempName(name);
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

bool ReadWhole(int fd, std::vector<char> &content, std::string &reason, struct stat *asRead)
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
    if (asRead)
        *asRead = after;
    return true;
}

bool SettledSinceRead(int fd, const struct stat &asRead, std::string &reason)
{
    constexpr long long kSecond = 1000000000LL;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (now.tv_sec - asRead.st_mtim.tv_sec) * kSecond + now.tv_nsec - asRead.st_mtim.tv_nsec;
    if (age >= kSettledSeconds * kSecond)
        return true;
    // Until it is kSettledSeconds old, and no longer: a time ahead of the
    // clock counts as just now.
    const long long left = kSettledSeconds * kSecond - (age > 0 ? age : 0);
    timespec wait{time_t(left / kSecond), long(left % kSecond)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
    InstallStep("settling");
    struct stat again;
    if (fstat(fd, &again) != 0) {
        reason = Failure("stat");
        return false;
    }
    if (!SameFile(asRead, again)) {
        reason = "was still being written: is a build running? build, then grant again";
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

bool InstallGranted(int folderFd, const std::string &name, const std::vector<char> &content, uid_t owner,
                    gid_t group, std::string &reason)
{
    // Listing and syncing need a descriptor opened for reading the folder.
    const int dirFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        reason = Failure("open the folder");
        return false;
    }
    const int lock = TakeLock(dirFd, reason);
    bool ok = lock >= 0;
    if (ok)
        InstallStep("locked");
    ok = ok && RemoveLeftovers(dirFd, {name, InstalledRecordName(name)}, reason);
    struct stat installed, recorded;
    ok = ok && PutInPlace(dirFd, name, content.data(), content.size(), Placed{0, group, 0750, true}, installed, reason);
    if (ok) {
        const std::string record = InstalledRecordText(content, owner, time(nullptr), installed);
        ok = PutInPlace(dirFd, InstalledRecordName(name), record.data(), record.size(), Placed{0, 0, 0644, false},
                        recorded, reason);
    }
    if (ok && (InstallStep("recorded"), InstallFails("folder fsync") || fsync(dirFd) != 0)) {
        reason = Failure("fsync the folder");
        ok = false;
    }
    if (lock >= 0)
        close(lock);
    close(dirFd);
    return ok;
}
