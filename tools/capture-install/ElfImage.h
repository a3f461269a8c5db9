#pragma once

#include <string>
#include <vector>

// Whether `content` is a whole ELF executable of this machine's kind (its
// class, byte order and machine the installer's own), a program and not a
// shared library: its header, its program and section header tables and
// every segment and section they describe lie within it. A copy cut short
// by a build still writing, a library or a file that only carries the
// helper's mark is not. False and why otherwise.
bool IsWholeElfExecutable(const std::vector<char> &content, std::string &reason);
