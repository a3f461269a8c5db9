#pragma once

class QWidget;

// Tells the user that a label change could not be written to the
// label-setting file: the change is still shown and used, but the file keeps
// its old contents until a later save gets through. One box per failed save,
// shown once control is back in the event loop, so that the caller's locks
// and the edit's own signals are done with before the box runs.
void WarnLabelSettingNotSaved(QWidget *parent);
