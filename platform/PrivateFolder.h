#pragma once

#include <QString>

// A folder that no other local user can reach, for the sockets by which one
// start of the program finds another: a socket another user could plant or
// take there would make our start end silently, or freeze our window.

// Empty when `path` is a real folder (not a link to one) owned by this
// process's effective user with mode 0700; otherwise what is wrong with it,
// for the debug output. Looked at once, without following a link, so that
// what was checked is what stays there (in a sticky temporary folder no one
// else can move our own folder away).
QString PrivateFolderFault(const QString &path);

// "<the temporary folder>/<prefix>-<effective uid>", made with mode 0700 when
// nothing is there yet; empty, with `fault` set, when what is there is not a
// private folder by PrivateFolderFault (it is then left alone).
QString MakeUserTemporaryFolder(const QString &prefix, QString &fault);
