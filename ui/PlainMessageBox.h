#pragma once

#include <QMessageBox>

// A message box whose texts are plain text. Left to guess, a box renders a
// text that looks like markup as markup, and such a text can name a file or
// a device: "<img src=...>" in a path or a name would be read from disk.
// Call after the informative text is set: the box makes its label then.
void MakeMessageBoxPlain(QMessageBox &box);

// QMessageBox::warning and its siblings with plain texts.
int ExecPlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                        const QString &informative = QString());
