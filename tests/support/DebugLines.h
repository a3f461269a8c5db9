#pragma once

#include <QStringList>

#include <mutex>

// Collects the debug lines written while it lives (from any thread), still
// passing them on to the previous handler.
class DebugLines
{
public:
    DebugLines()
    {
        s_self = this;
        m_previous = qInstallMessageHandler(&DebugLines::Handler);
    }
    ~DebugLines()
    {
        qInstallMessageHandler(m_previous);
        s_self = nullptr;
    }
    int Count(const QString &text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const QString &l : m_lines)
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (DebugLines *self = s_self) {
            std::lock_guard<std::mutex> lock(self->m_mutex);
            self->m_lines << text;
        }
        if (s_self && s_self->m_previous)
            s_self->m_previous(type, context, text);
    }

    static inline DebugLines *s_self = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};
