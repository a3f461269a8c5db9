#pragma once

#include <QByteArray>
#include <QString>

// Reading a data file that the user or another program may have put in place:
// only a regular file (after following links) is read, without blocking on
// the way in, and only up to a limit. A FIFO, a device, a socket or a folder
// is refused before a byte is read, so a pipe without a writer cannot stall
// the caller and /dev/zero cannot fill the memory.

enum class RegularFileError {
    None,
    Missing,      // nothing at the path (a dangling link included)
    NotRegular,   // a folder, FIFO, device or socket
    TooLarge,     // larger than the caller's limit
    OpenFailed,   // there, but cannot be opened (permissions)
    ReadFailed,   // opened, but the read failed
};

// The whole content of `path` into `bytes` (left empty on failure).
RegularFileError ReadRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes);

// What ReadRegularFile would refuse by the file's kind and size alone, without
// opening it; None for a regular file within the limit.
RegularFileError CheckRegularFile(const QString &path, qint64 maxBytes);

// For the debug output; the window words its own messages.
const char *RegularFileErrorName(RegularFileError error);

// "<path>.<date-time>.bak", numbered when that name is taken (by a file or a
// link): where a file is kept aside.
QString FreeAsideName(const QString &path);

// Renames `path` to FreeAsideName(path), whatever kind of file it is; the new
// name, or empty when it stays where it is.
QString MoveFileAside(const QString &path);
