#include "SnapshotSaveDialog.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

SnapshotSaveDialog::SnapshotSaveDialog(QWidget *parent) : QDialog(parent)
{
    ui.setupUi(this);
    FitToText();
}

void SnapshotSaveDialog::accept()
{
    QDialog::accept();
}

void SnapshotSaveDialog::FitToText()
{
    // The form's fixed 420 x 90 cuts the note's second sentence with the
    // fonts of a Linux desktop, and the English note is longer still. The
    // dialog keeps a fixed size, but one its text fits: as wide as its
    // longest line (wrapping only past two thirds of the screen), and as
    // high as the wrapped text and the buttons need.
    const QFontMetrics metrics(ui.label->font());
    int widest = 0;
    for (const QString &line : ui.label->text().split(QLatin1Char('\n')))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const QMargins margins = layout()->contentsMargins();
    // A few pixels over the measured line, so rounding never wraps it.
    int width = qMax(minimumWidth(), widest + margins.left() + margins.right() + 2 * ui.label->margin() + 4);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        width = qMin(width, qMax(minimumWidth(), screen->availableGeometry().width() * 2 / 3));
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const int needed = hasHeightForWidth() ? heightForWidth(width) : sizeHint().height();
    const int height = qMax(needed, 90);
    setFixedSize(width, height);
}
