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
};

// The folder at the absolute `path` (O_PATH descriptor), or -1 and why.
// `create`: folders missing on the way are made (0755, the caller's).
int OpenCheckedFolder(const CheckedOpen &rule, const std::string &path, bool create, std::string &reason);

// The install folder at the absolute `path` (O_PATH descriptor), or -1 and
// why: it and every folder above it root's, and the folder itself writable
// by no one else, sticky or not. `create`: made when missing.
int OpenInstallFolder(const std::string &path, bool create, std::string &reason);

// The regular file at the absolute `path`, opened for reading, or -1 and why.
// `singleLink`: refused when another name links to the same file.
int OpenCheckedFile(const CheckedOpen &rule, const std::string &path, bool singleLink, std::string &reason);
