#pragma once

// What the message-area and settings tests share: a home of their own, so
// that neither the settings store nor the snapshot file of another test run
// gets in, and a driver for the modal dialog.

#include "BaseSettingDialog.h"
#include "DebugLines.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>

// Points HOME and the XDG folders at a temporary folder for the whole run.
inline void UseOwnHome()
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Runs `action` once on the basic settings dialog while its modal run is
// under way (the action closes it); `seen` tells whether it came up.
class SettingDialogDriver : public QObject
{
public:
    explicit SettingDialogDriver(std::function<void(BaseSettingDialog *)> action) : m_action(std::move(action))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<BaseSettingDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !m_action)
                return;
            auto action = std::move(m_action);
            m_action = nullptr;
            seen = true;
            action(dialog);
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
    std::function<void(BaseSettingDialog *)> m_action;
};

// The lines that contain one of `keys`, in the order written, each shortened
// to the key found.
inline QStringList LinesWithKeys(const QStringList &lines, const QStringList &keys)
{
    QStringList out;
    for (const QString &line : lines) {
        for (const QString &key : keys) {
            if (line.contains(key)) {
                out << line.mid(line.indexOf(key));
                break;
            }
        }
    }
    return out;
}
