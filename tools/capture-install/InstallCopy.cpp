#include "InstallCopy.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <endian.h>

namespace {

constexpr size_t kMaxProgram = 64u << 20;

std::string Failure(const std::string &what) { return what + ": " + std::strerror(errno); }

// The file capability the kernel reads at exec: cap_net_raw permitted and
// effective, nothing inheritable.
bool GrantNetRaw(int fd)
{
    vfs_cap_data caps = {};
    caps.magic_etc = htole32(VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE);
    caps.data[0].permitted = htole32(1u << CAP_NET_RAW);
    return fsetxattr(fd, "security.capability", &caps, XATTR_CAPS_SZ_2, 0) == 0;
}

bool WriteAll(int fd, const std::vector<char> &content)
{
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t wrote = write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

} // namespace

bool ReadWhole(int fd, std::vector<char> &content, std::string &reason)
{
    content.clear();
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
            return true;
        if (content.size() + size_t(got) > kMaxProgram) {
            reason = "larger than any capture helper";
            return false;
        }
        content.insert(content.end(), block, block + got);
    }
}

bool InstallGranted(int folderFd, const std::string &name, const std::vector<char> &content, gid_t group,
                    std::string &reason)
{
    const std::string temp = "." + name + "." + std::to_string(getpid());
    unlinkat(folderFd, temp.c_str(), 0);   // left by a grant that was killed
    const int fd = openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = Failure("create " + temp);
        return false;
    }
    // The owner first: changing it clears a file capability.
    std::string failed;
    if (!WriteAll(fd, content))
        failed = "write ";
    else if (fchown(fd, 0, group) != 0)
        failed = "chown ";
    else if (fchmod(fd, 0750) != 0)
        failed = "chmod ";
    else if (!GrantNetRaw(fd))
        failed = "set cap_net_raw on ";
    else if (fsync(fd) != 0)
        failed = "fsync ";
    int error = errno;
    if (!failed.empty())
        close(fd);
    else if (close(fd) != 0)
        failed = "close ", error = errno;
    else if (renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0)
        failed = "rename ", error = errno;
    if (!failed.empty()) {
        reason = failed + temp + ": " + std::strerror(error);
        unlinkat(folderFd, temp.c_str(), 0);
        return false;
    }
    fsync(folderFd);
    return true;
}
