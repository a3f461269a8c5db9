/*
 * Builds a message box, turns its texts to plain and runs it modally. The informative label has no
 * accessor, so it is found by the object name Qt gives it.
 */
#include "PlainMessageBox.h"

#include <QLabel>

void MakeMessageBoxPlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // A box without an informative text has no such label, and the search gives null.
    if (QLabel *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

int ExecPlainMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                        const QString &informative)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if (!informative.isEmpty())
        box.setInformativeText(informative);
    // Has to come before exec, which returns only once the box is closed.
    MakeMessageBoxPlain(box);
    return box.exec();
}
