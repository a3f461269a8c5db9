#pragma once

#include <string>
#include <vector>

// The SHA-256 digest of `content` in lower-case hex: what the install record
// keeps of the installed copy, which the check compares wherever it may
// read that copy.
std::string Sha256Hex(const std::vector<char> &content);
