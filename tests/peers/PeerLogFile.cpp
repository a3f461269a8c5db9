/*
 * Reads the log afresh on each call, starting at a byte offset that Reset sets to zero and Mark
 * moves to the current end of the file.
 */
#include "PeerLogFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

void PeerLogFile::Reset(const QString &path)
{
    m_path = path;
    // Opening it this way creates a missing file and empties an existing one.
    QFile(m_path).open(QIODevice::WriteOnly | QIODevice::Truncate);
    m_mark = 0;
}

QStringList PeerLogFile::Lines() const
{
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    f.seek(m_mark);
    QStringList lines;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.isEmpty())
            lines << QString::fromUtf8(l);
    return lines;
}

int PeerLogFile::Count(const QRegularExpression &pattern) const
{
    int n = 0;
    for (const QString &l : Lines())
        if (pattern.match(l).hasMatch())
            ++n;
    return n;
}

bool PeerLogFile::WaitFor(const QRegularExpression &pattern, int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    // Counts before looking at the clock, so lines already there succeed even with a timeout of 0.
    while (Count(pattern) < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void PeerLogFile::Mark() { m_mark = QFile(m_path).size(); }
