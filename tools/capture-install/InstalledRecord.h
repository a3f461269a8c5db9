#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// What is installed, told to anyone: the installed copy is root:GROUP 0750,
// which a user whose login began before the grant may not read, so beside
// it a root-owned 0644 record names its digest, the build it is of (the
// identity its mark carries, which the window asks its Ready for) and the
// inode, size and change time it had when installed. A copy changed since
// then no longer matches its record.

// The record's name beside the installed copy `name`.
std::string InstalledRecordName(const std::string &name);

// The record of `content` installed as the file `installed`.
std::string InstalledRecordText(const std::vector<char> &content, const struct stat &installed);

// Whether the copy `name` in the open install folder `folderFd` is of this
// build (what the window accepts: its identity, not its bytes, which
// another clone of the same sources may build otherwise), root:`group` 0750
// with cap_net_raw only, the file its record names; false and why
// otherwise. Reads nothing the user may not read.
bool InstallIsCurrent(int folderFd, const std::string &name, gid_t group, std::string &reason);
