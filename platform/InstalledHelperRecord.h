#pragma once

#include <sys/types.h>

#include <string>

// What the installer wrote down beside the installed capture helper: the
// build it is of, whose build that was (the uid that owned the file it was
// copied from, 0 for root) and when it was installed. A record written by an
// older installer lacks the last two; a line that cannot be read leaves its
// field unknown.
struct InstalledHelperRecord
{
    std::string build;
    bool ownerKnown = false;
    uid_t owner = 0;
    bool installedKnown = false;
    long long installed = 0;   // seconds since the epoch
};

// The record of the helper at `helperPath` ("<helperPath>.installed"). Only a
// regular root-owned file no one else may write, of a few KiB at most, is
// read: anything else is no record (false).
bool ReadInstalledHelperRecord(const std::string &helperPath, InstalledHelperRecord &record);

// The record's lines, by key; unknown lines are skipped.
InstalledHelperRecord ParseInstalledHelperRecord(const std::string &text);
