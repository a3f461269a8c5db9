#pragma once

class QWidget;

// From here on SIGTERM, SIGINT and SIGHUP close `window` the way the user's
// close does (its close event stops and waits for the threads; the settings
// are written when the window ends after the event loop), then quit the
// event loop, also one that a modal box or dialog runs. Before this call
// the signals end the program at once, as they always did: during the
// window's construction there is nothing of the user's to keep. A second
// signal ends the program at once, should the close hang. One that was
// ignored when the program started (SIGHUP under nohup) stays ignored. False
// when the signals cannot be caught; they then keep their default action.
bool CloseOnTerminationSignals(QWidget *window);
