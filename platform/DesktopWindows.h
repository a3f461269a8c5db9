#pragma once

#include <QString>

// The top-level windows of the desktop the program runs on.
//
// Brings the first window whose title begins with `prefix` (case-sensitive)
// to the front: through the window manager's active-window request where a
// window manager keeps the client list, else by raising it in the stacking
// order. False when no such window is shown (or there is no display).
bool RaiseDesktopWindowByTitlePrefix(const QString &prefix);
