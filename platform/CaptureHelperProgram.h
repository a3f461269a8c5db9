#pragma once

#include <string>

// Where the capture helper program is: the root-owned copy that
// tools/grant-capture.sh installs (into the folder the build names); for a
// window running as root, which needs no grant, the one beside it when there
// is one; in a test build, the one the test names. Nothing from the
// environment chooses it.
std::string CaptureHelperProgram();

// For test programs, which live apart from bin/: the helper of their build
// (null: as the window finds it). Set before any capture opens (a static
// initialiser of the test build).
void SetCaptureHelperProgramForTests(const char *path);
