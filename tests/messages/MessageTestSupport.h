#pragma once

// What the message-area and settings tests share: a home of their own, so
// that neither the settings store nor the snapshot file of another test run
// gets in, and a driver for the modal dialog.

#include "BaseSettingDialog.h"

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

// Debug lines in the order they were written, from the GUI thread.
class OrderedDebugLines
{
public:
    OrderedDebugLines()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&OrderedDebugLines::Handler);
    }
    ~OrderedDebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    // The lines that contain one of `keys`, each shortened to the key found.
    QStringList Matching(const QStringList &keys)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList out;
        for (const QString &line : m_lines) {
            for (const QString &key : keys) {
                if (line.contains(key)) {
                    out << line.mid(line.indexOf(key));
                    break;
                }
            }
        }
        return out;
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (s_self) {
            {
                std::lock_guard<std::mutex> lock(s_self->m_mutex);
                s_self->m_lines << text;
            }
            if (s_self->m_previous)
                s_self->m_previous(type, context, text);
        }
    }
    static inline OrderedDebugLines *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};
