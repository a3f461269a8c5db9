/*
 * Checks the command line in order, count, mode, then adapter name, and stops at the first fault
 * with a reason.
 */
#include "HelperArguments.h"

#include "CaptureHelperWire.h"

#include <net/if.h>

#include <cstring>

namespace {

bool IsNameCharacter(char c)
{
    // Spelled-out ranges keep the answer independent of the locale, and refuse '/', spaces and
    // bytes outside ASCII.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
           || c == '-' || c == '@';
}

} // namespace

bool ParseHelperArguments(int argc, char **argv, HelperArguments &arguments, std::string &reason)
{
    if (argc != 3 || !argv[1] || !argv[2]) {
        reason = "usage: tess-capture-helper capture|send ADAPTER";
        return false;
    }
    // The mode is stored before the name is checked, so a false return can leave it changed.
    if (std::strcmp(argv[1], CaptureHelperWire::CaptureMode) == 0)
        arguments.sending = false;
    else if (std::strcmp(argv[1], CaptureHelperWire::SendMode) == 0)
        arguments.sending = true;
    else {
        reason = "unknown mode";
        return false;
    }
    const char *name = argv[2];
    const size_t length = std::strlen(name);
    // IFNAMSIZ, 16 on Linux, counts the closing null: 15 characters pass, 16 do not.
    if (length == 0 || length >= IFNAMSIZ || name[0] == '-' || name[0] == '.') {
        reason = "not an adapter name";
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!IsNameCharacter(name[i])) {
            reason = "not an adapter name";
            return false;
        }
    }
    arguments.adapter = name;
    return true;
}
