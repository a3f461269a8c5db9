#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The whole content of the open regular file, or false and why (a helper is
// a few hundred kilobytes; anything past kMaxProgram is not ours).
bool ReadWhole(int fd, std::vector<char> &content, std::string &reason);

// Installs `content` as `name` in the open folder `folderFd`: written to a
// new file there, made root:`group` 0750 with cap_net_raw in its permitted
// and effective sets, then renamed over `name` in one step, so that the name
// always holds a whole, granted copy or the one before.
bool InstallGranted(int folderFd, const std::string &name, const std::vector<char> &content, gid_t group,
                    std::string &reason);
