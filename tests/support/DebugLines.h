#pragma once

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

// Collects the debug lines written while it lives, from any thread. The
// program's own threads (a browse retrying, a worker finishing) may write
// while a capture is made or destroyed, so the current capture and its lines
// are only touched under one process-wide mutex. By default each line is
// also passed on to the previous handler; Quiet keeps the test's output short
// where the code under test writes many lines.
class DebugLines
{
public:
    enum Mode { PassOn, Quiet };

    explicit DebugLines(Mode mode = PassOn) : m_mode(mode)
    {
        std::lock_guard<std::mutex> lock(Mutex());
        Current() = this;
        m_previous = qInstallMessageHandler(&DebugLines::Handler);
    }
    ~DebugLines()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        qInstallMessageHandler(m_previous);
        if (Current() == this)
            Current() = nullptr;
    }
    DebugLines(const DebugLines &) = delete;
    DebugLines &operator=(const DebugLines &) = delete;

    int Count(const QString &text) const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        int n = 0;
        for (const QString &l : m_lines)
            n += l.contains(text) ? 1 : 0;
        return n;
    }
    QStringList All() const
    {
        std::lock_guard<std::mutex> lock(Mutex());
        return m_lines;
    }
    QStringList Matching(const QString &pattern) const
    {
        const QRegularExpression re(pattern);
        QStringList out;
        for (const QString &line : All())
            if (re.match(line).hasMatch())
                out.append(line);
        return out;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(Mutex());
        m_lines.clear();
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard<std::mutex> lock(Mutex());
            DebugLines *self = Current();
            if (!self)
                return;
            // A deep copy: the lines are read in other threads.
            self->m_lines.append(QString(text.constData(), text.size()));
            if (self->m_mode == PassOn)
                previous = self->m_previous;
        }
        if (previous)
            previous(type, context, text);
    }
    static std::mutex &Mutex()
    {
        static std::mutex m;
        return m;
    }
    static DebugLines *&Current()
    {
        static DebugLines *current = nullptr;
        return current;
    }

    const Mode m_mode;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};
