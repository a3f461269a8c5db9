#pragma once

#include <QObject>

class QEvent;
class QWidget;

// The pointer entering and leaving the Dante panel's Clear button: both
// events are taken here (the button's own hover look is the icon the window
// sets on them), every other event of the button goes on as usual.
class DanteClearButtonHover : public QObject
{
    Q_OBJECT

public:
    // Watches `button` and is deleted with it.
    explicit DanteClearButtonHover(QWidget *button);

signals:
    void Entered();
    void Left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
