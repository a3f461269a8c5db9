#pragma once

#include <QString>

// A folder that no other local user can reach, for the sockets by which one
// start of the program finds another: a socket another user could plant or
// take there would make our start end silently, or freeze our window.

// "<the temporary folder>/<prefix>-<effective uid>", made with mode 0700 when
// nothing is there yet, and then looked at once without following a link: it
// must be a real folder (not a link to one) owned by this process's effective
// user with mode 0700. In a sticky temporary folder no one else can move our
// own folder away after the look. Empty, with `fault` set for the debug
// output, when what is there is not such a folder; it is then left alone.
QString MakeUserTemporaryFolder(const QString &prefix, QString &fault);
