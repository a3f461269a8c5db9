#pragma once

#include "EventCode.h"

// The texts of the notification and history rows beside the event table's
// own: the link speeds and the loop's port separator. They stay untranslated
// here; they go through the window's translator when a row is made.

// The translation context of the texts: the window's.
constexpr const char *kEventMessageContext = kEventTextContext;

// The link-speed texts of the link-up message, by link-speed code; null for
// a code without one.
const char *LinkSpeedText(int speedCode);

// The separator between the ports of a loop message.
const char *LoopPortSeparator();
