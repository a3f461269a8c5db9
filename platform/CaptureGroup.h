#pragma once

#include <string>

// Where this user stands with the group of the installed capture helper,
// which only that group may run. A login keeps the groups it began with, so
// a user the grant added to the group may run the helper only from a login
// made after it.
enum class CaptureGroupStanding {
    Unknown,    // the helper or the user could not be looked up
    InEffect,   // this process has the helper's group
    NewLogin,   // the group database lists the user, this process lacks it
    NotMember,  // the group database does not list the user
};

// For the helper at `helper`, as this process's effective user.
CaptureGroupStanding CaptureGroupStandingOf(const std::string &helper);
