#pragma once

#include <string>

// Where the capture helper program is: beside the running program (as in the
// build's bin/ and an installed copy), else the one a test build names.
// Nothing from the environment chooses it. Empty when there is none.
std::string CaptureHelperProgram();

// For test programs, which live apart from bin/: the helper of their build.
// Set before any capture opens (a static initialiser of the test build).
void SetCaptureHelperProgramForTests(const char *path);
