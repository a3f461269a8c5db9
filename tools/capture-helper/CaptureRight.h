#pragma once

#include <string>

// Gives up every capability (effective, permitted, inheritable, ambient, and
// the bounding set as far as this process may change it) and sets
// no-new-privs. Called once the adapter's sockets are open: they keep
// working, while nothing the helper does later, nor anything it could be
// made to run, opens another. False, with the reason, when a capability is
// still held afterwards.
bool DropCaptureRight(std::string &reason);
