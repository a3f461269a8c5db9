#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The whole content of the open regular file as it stood through the read,
// or false and why: a file that changed while it was read (its size, times
// or inode, or fewer bytes than its size) is refused, since a build still
// writing it would be installed torn. A helper is a few hundred kilobytes;
// anything past kMaxProgram is not ours. `asRead`, when given: the file's
// stat through the read.
bool ReadWhole(int fd, std::vector<char> &content, std::string &reason, struct stat *asRead = nullptr);

// Whether the file read as `asRead` is done being written: one changed in
// the last two seconds (or stamped ahead of the clock) is waited on until
// it is two seconds old, at most two seconds, and refused if it changed
// meanwhile. A build writes the helper in more than one go, and the last
// (the linker's build-id) keeps its size; tools/start.sh grants right
// after its build, so a helper just built waits rather than fails.
bool SettledSinceRead(int fd, const struct stat &asRead, std::string &reason);

// The file capability the installed copy carries, as the kernel reads it at
// exec: cap_net_raw permitted and effective, nothing inheritable.
std::string NetRawCapability();

// Installs `content` as `name` in the open folder `folderFd`: an unnamed file
// there is written, made root:`group` 0750 with NetRawCapability(), synced,
// and only then named and renamed over `name`, so that the name always holds
// a whole, granted copy or the one before; then the record of what was
// installed (InstalledRecord.h) is put beside it the same way, and the
// folder synced. Grants take turns through a lock file only root may open
// in the folder; one that finds another holding it waits a bounded time,
// then fails saying so. A grant cut short leaves at most a dot-name of its
// own (the name, ".tess-install-" and its process id), which the next grant
// removes before it writes; nothing else there is removed, not even the
// dot-names of earlier builds (the name and digits alone), which a
// root-made backup may share. `owner`: whose file `content` was read from,
// for the record.
bool InstallGranted(int folderFd, const std::string &name, const std::vector<char> &content, uid_t owner,
                    gid_t group, std::string &reason);
