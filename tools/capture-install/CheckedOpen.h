#pragma once

#include <sys/types.h>

#include <string>

// Opening a path as root without being led elsewhere by whoever can write
// along it. Every component is opened without following links (a link
// anywhere is refused), and each folder and the file itself must belong to
// root or to the trusted uid and be writable by no one else. A folder others
// may write to counts only when it is sticky (as /tmp), where no one but its
// owner can rename the entry below it, and that entry is root's or the
// trusted uid's.
struct CheckedOpen
{
    uid_t trusted = 0;   // besides root; 0 for root alone
    // For the install folder: every folder on the way, the last one too, must
    // let the members of `group` pass, or the window they run could not
    // start the helper installed there.
    bool groupPasses = false;
    gid_t group = 0;
};

// The folder at the absolute `path` (O_PATH descriptor), or -1 and why.
// `create`: folders missing on the way are made (0755, the caller's).
int OpenCheckedFolder(const CheckedOpen &rule, const std::string &path, bool create, std::string &reason);

// The install folder at the absolute `path` (O_PATH descriptor), or -1 and
// why: it and every folder above it root's and passable by the members of
// `group`, and the folder itself writable by no one else, sticky or not.
// `create`: made when missing (by a grant at the same time too).
int OpenInstallFolder(const std::string &path, gid_t group, bool create, std::string &reason);

// The regular file at the absolute `path`, opened for reading, or -1 and why.
// `singleLink`: refused when another name links to the same file, or when
// the name no longer leads to it (renamed over or removed once opened).
int OpenCheckedFile(const CheckedOpen &rule, const std::string &path, bool singleLink, std::string &reason);
