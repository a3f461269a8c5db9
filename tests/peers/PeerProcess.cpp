/*
 * Runs a peer program and talks to it in lines over its standard input and output. Start returns
 * once the program has printed its ready line; after that Command, or Write followed by ReadLine,
 * exchanges text with it. Output read beyond the current line waits in m_pending for the next
 * ReadLine.
 */
#include "PeerProcess.h"

#include <QElapsedTimer>

#include <algorithm>

bool PeerProcess::Start(const QString &program, const QStringList &args, const QString &netns, QString *error,
                        QByteArray *ready)
{
    Stop();
    // Error output goes to the test's own, so it never mixes with the answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (netns.isEmpty())
        m_process.start(program, args);
    else
        m_process.start(QStringLiteral("ip"),
                        QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, program} + args);
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("%1 did not start: %2").arg(m_what, m_process.errorString());
        return false;
    }
    QByteArray first;
    if (!ReadLine(&first, 10000) || (first != "ready" && !first.startsWith("ready "))) {
        *error = QStringLiteral("%1 did not become ready: %2").arg(m_what, QString::fromLocal8Bit(first));
        Stop();
        return false;
    }
    // "ready 4440" hands over "4440", a bare "ready" an empty text.
    if (ready)
        *ready = first.mid(6);
    return true;
}

void PeerProcess::Stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Closing its input gives the program a chance to end by itself; after 3 s it is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // Leftover output would otherwise be taken for the next program's ready line.
    m_pending.clear();
}

void PeerProcess::Write(const QByteArray &line)
{
    m_process.write(line);
    m_process.waitForBytesWritten(3000);
}

bool PeerProcess::ReadLine(QByteArray *line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // Read before the state check below, so lines from a program that has already ended are
        // still returned.
        m_pending += m_process.readAllStandardOutput();
        const int eol = m_pending.indexOf('\n');
        if (eol >= 0) {
            *line = m_pending.left(eol);
            m_pending.remove(0, eol + 1);
            return true;
        }
        const int left = timeoutMs - int(timer.elapsed());
        if (left <= 0 || m_process.state() != QProcess::Running)
            return false;
        m_process.waitForReadyRead(std::min(left, 100));
    }
}

bool PeerProcess::Command(const QString &line, QString *answer)
{
    Write(line.toUtf8() + '\n');
    QByteArray reply;
    const bool got = ReadLine(&reply, 5000);
    if (answer)
        *answer = QString::fromUtf8(reply);
    if (got && reply != "ok")
        qWarning("%s: %s -> %s", qPrintable(m_what), qPrintable(line), reply.constData());
    return got && reply == "ok";
}
