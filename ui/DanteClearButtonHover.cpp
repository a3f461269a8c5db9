/*
 * Filters its parent button's events, turning Enter and Leave into signals and returning true so
 * that those two go no further.
 */
#include "DanteClearButtonHover.h"

#include <QEvent>
#include <QWidget>

DanteClearButtonHover::DanteClearButtonHover(QWidget *button) : QObject(button) { button->installEventFilter(this); }

bool DanteClearButtonHover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    switch (event->type()) {
    case QEvent::Enter: emit Entered(); return true;
    case QEvent::Leave: emit Left(); return true;
    default: return false;
    }
}
