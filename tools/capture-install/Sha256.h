#pragma once

#include <string>
#include <vector>

// The SHA-256 digest of `content` in lower-case hex: what the install record
// keeps of the installed copy, so that a user who may not read that copy
// can still tell whether it is the build's.
std::string Sha256Hex(const std::vector<char> &content);
