#pragma once

#include "FakeNetworkController.h"
#include "VRDmonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <memory>

// Answers every modal message box that comes up while it lives (the window
// shows its start-up boxes from its constructor): a single-shot timer, armed
// again after each look, finds the active box, notes "title|text" and clicks
// the chosen button (or the box's only one).
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(QMessageBox::StandardButton answer = QMessageBox::Ok) : m_answer(answer) { Arm(); }

    QStringList Seen() const { return m_seen; }
    int Count(const QString &text) const { return m_seen.filter(text).size(); }

private:
    void Arm()
    {
        QTimer::singleShot(20, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_seen << box->windowTitle() + QLatin1Char('|') + box->text();
                QAbstractButton *button = box->button(m_answer);
                if (!button)
                    button = box->buttons().value(0);
                if (button)
                    button->click();
            }
            Arm();
        });
    }

    QMessageBox::StandardButton m_answer;
    QStringList m_seen;
};

// The window on a scripted facade: no capture is opened and no frame leaves
// the machine, whatever adapters it has.
inline std::unique_ptr<VRDmonitor> MakeWindow(std::unique_ptr<FakeNetworkController> facade = nullptr)
{
    if (!facade)
        facade = std::make_unique<FakeNetworkController>();
    return std::make_unique<VRDmonitor>(std::move(facade));
}

// Keeps the settings store, the data folder and the single-instance sockets
// of a test away from the user's own.
inline void UseTemporaryHome(const QString &home)
{
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.toUtf8());
    QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
