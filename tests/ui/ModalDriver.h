#pragma once

// Acts on the modal dialogs that the code under test runs, from inside their
// nested event loops: each step waits until the top modal widget is of its
// type and then runs once on it. The step's action runs from a queued call,
// not from the poll itself, so an action that opens a further modal (a click
// that shows a message box) does not stop the polling.

#include "EventLoopWait.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <deque>
#include <functional>

class ModalDriver : public QObject
{
public:
    ModalDriver()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
        m_timer.start();
    }

    // Runs `action` once on the top modal widget when it is a T (and, when
    // given, `ready` holds for it).
    template <class T>
    ModalDriver &On(std::function<void(T *)> action, std::function<bool(T *)> ready = nullptr)
    {
        m_steps.push_back([action, ready](QWidget *modal) {
            T *widget = qobject_cast<T *>(modal);
            if (!widget || !widget->isVisible() || (ready && !ready(widget)))
                return false;
            QPointer<T> guard(widget);
            QTimer::singleShot(0, widget, [guard, action] {
                if (guard)
                    action(guard.data());
            });
            return true;
        });
        return *this;
    }

    bool Done() const { return m_steps.empty(); }
    int Left() const { return int(m_steps.size()); }

private:
    void Poll()
    {
        if (m_steps.empty())
            return;
        if (QWidget *modal = QApplication::activeModalWidget(); modal && m_steps.front()(modal))
            m_steps.pop_front();
    }

    QTimer m_timer;
    std::deque<std::function<bool(QWidget *)>> m_steps;
};

