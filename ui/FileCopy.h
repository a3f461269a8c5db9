#pragma once

#include <QByteArray>
#include <QString>

// Whole-file copies for the snapshot and label-setting commands. A target is
// only ever replaced by a complete, checked copy: the bytes go to a
// temporary file beside it, which is renamed over it once written and
// flushed, so a failed copy leaves the target byte for byte as it was.

// Replaces (or creates) `path` with exactly `bytes`; false, and `path`
// untouched, when they cannot all be written.
bool WriteWholeFile(const QString &path, const QByteArray &bytes);
// True when both names lead to one existing file.
bool IsSameFile(const QString &a, const QString &b);
// No data file of the program is larger.
constexpr qint64 kMaxCopyBytes = 64 * 1024 * 1024;
// Copies `source` (a regular file of at most `maxBytes`) over `target`;
// copying a file onto itself succeeds without touching it.
bool CopyWholeFile(const QString &source, const QString &target, qint64 maxBytes = kMaxCopyBytes);
// A working file in the data folder, after something was copied onto it:
// readable and writable by its owner, writable by nobody else, whatever the
// permissions of the file it came from.
bool MakeWorkingFileWritable(const QString &path);
