#pragma once

#include <string>

// The helper's command line: `capture|send <adapter>`, nothing more.
struct HelperArguments
{
    bool sending = false;
    std::string adapter;
};

// False, with the reason, for anything but a mode and one plain interface
// name (1 to 15 characters of letters, digits and . _ - @, not starting
// with '-' or '.'); the name is later looked up, never used as a path.
bool ParseHelperArguments(int argc, char **argv, HelperArguments &arguments, std::string &reason);
