#pragma once

// SIGTERM, SIGINT and SIGHUP (a session logout, kill, a service manager,
// Ctrl+C in a terminal) as bytes on a descriptor, so that the GUI thread's
// event loop can end the program the way the user's close does, instead of
// the signal ending it where it stands. The handler does nothing but write()
// the signal's number to a socket pair: that is all a handler may safely do
// while any thread may be anywhere. Each of the three is caught once; a
// second one of a kind ends the program at once, as before, should the close
// hang.
namespace TerminationSignals {

// Installs the three handlers (once a process: later calls return the same
// descriptor) and returns the end to watch for reading, non-blocking and
// closed on exec. A signal that is ignored when this is called (SIGHUP under
// nohup, SIGINT in a background job) is left ignored. -1 when the socket pair
// or a handler cannot be set up; the signals then keep the actions they had.
int Install();

// Takes every signal number waiting on `descriptor`; the last one, or 0 when
// none was waiting.
int Take(int descriptor);

// True while the signal is caught by Install's handler (not one that was left
// ignored, nor one already caught once).
bool Caught(int number);

} // namespace TerminationSignals
