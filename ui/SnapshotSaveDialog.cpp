#include "SnapshotSaveDialog.h"

SnapshotSaveDialog::SnapshotSaveDialog(QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
}

void SnapshotSaveDialog::accept()
{
    QDialog::accept();
}
