#pragma once

#include "ui_SnapshotSaveDialog.h"

#include <QDialog>

// Asks before the current connection state is saved as the snapshot.
class SnapshotSaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SnapshotSaveDialog(QWidget *parent = nullptr);

public slots:
    void accept() override;

private:
    void FitToText();

    Ui::SnapshotSaveDialog ui;
};
