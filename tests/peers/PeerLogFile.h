#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The log file a peer program writes, one line per event, as its test reads
// it: from a mark on, counted by pattern, waited for.
class PeerLogFile
{
public:
    // Empties the file at `path` and reads it from its start.
    void Reset(const QString &path);
    QString Path() const { return m_path; }

    QStringList Lines() const;
    int Count(const QRegularExpression &pattern) const;
    // Waits until at least `count` lines match.
    bool WaitFor(const QRegularExpression &pattern, int count, int timeoutMs) const;
    // Forgets the lines so far: later calls see only new ones.
    void Mark();

private:
    QString m_path;
    qint64 m_mark = 0;
};
