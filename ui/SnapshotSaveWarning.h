#pragma once

class CSnapshot;
class QWidget;

// Tells the user that the latest write of the snapshot file failed, and why,
// when it did (CSnapshot::TakeSaveFailure): the snapshot and the comments
// stay in memory, but the file keeps its old contents until a later save
// gets through. One box per failed save, shown once control is back in the
// event loop, as the label-setting warning is.
void WarnSnapshotNotSaved(QWidget *parent, CSnapshot *snapshot);
