#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal boxes and dialogs the code under test runs, from inside
// their nested event loops: a message box gets `answer`, any other dialog is
// handed to `onDialog` (which must close it) or rejected. Keeps the texts of
// the boxes and the class names of the other dialogs, in order.
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }
    void SetAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }

    std::function<void(QDialog *)> onDialog;
    // Sees each message box once before it is answered.
    std::function<void(QWidget *)> whileOpen;
    QStringList boxTexts;
    QStringList boxTitles;
    QStringList dialogs;

private:
    void Poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (whileOpen)
                whileOpen(box);
            boxTexts << box->text();
            boxTitles << box->windowTitle();
            if (QAbstractButton *button = box->button(m_answer))
                button->click();
            else
                box->reject();
            return;
        }
        if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            if (onDialog)
                onDialog(dialog);
            if (dialog->isVisible())
                dialog->reject();
        }
    }

    QTimer m_timer;
    QMessageBox::StandardButton m_answer;
};
