#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// What is installed, told to anyone: the installed copy is root:GROUP 0750,
// which a user whose login began before the grant may not read, so beside
// it a root-owned 0644 record names its digest, the build it is of (the
// identity its mark carries, which the window asks its Ready for), whose
// build it is and when it was installed (for the window to tell a member
// whose build is in place), and the inode, size and change time it had when
// installed. A copy changed since then no longer matches its record. The
// record, line by line:
//   sha256 <64 lower-case hex digits>
//   build <identity>
//   owner <uid that owned the file the copy was taken from; 0: root's checkout>
//   installed <seconds since the epoch, UTC>
//   inode <n>
//   size <n>
//   changed <seconds>.<nanoseconds>

// The record's name beside the installed copy `name`.
std::string InstalledRecordName(const std::string &name);

// The record of `content`, read from a file of `owner`'s and installed as
// the file `installed` at `when`.
std::string InstalledRecordText(const std::vector<char> &content, uid_t owner, time_t when,
                                const struct stat &installed);

// Whether the copy `name` in the open install folder `folderFd` is of this
// build (what the window accepts: its identity, not its bytes, which
// another clone of the same sources may build otherwise), root:`group` 0750
// with cap_net_raw only, the file its record names and, where this user may
// read it, of the bytes its record's digest names; false and why otherwise
// (a record of an older installer, without the owner and installed lines,
// too: a grant then writes it again). Reads nothing the user may not read.
bool InstallIsCurrent(int folderFd, const std::string &name, gid_t group, std::string &reason);
