#pragma once

#include "PeerLogFile.h"
#include "PeerProcess.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

class NetnsVethPair;

// Runs the switch emulator inside a pair's namespace and talks to it: one
// command line in, one answer line out; the log of decoded requests is a file
// the test reads.
class SwitchEmulatorProcess
{
public:
    bool Start(const NetnsVethPair &pair, QString *error);
    void Stop() { m_process.Stop(); }   // the emulator ends on end of input

    // Sends one command and waits for its answer; false unless it is "ok".
    bool Command(const QString &line, QString *answer = nullptr) { return m_process.Command(line, answer); }

    QStringList Log() const { return m_log.Lines(); }
    int Count(const QRegularExpression &pattern) const { return m_log.Count(pattern); }
    // Waits until at least `count` log lines match.
    bool WaitFor(const QRegularExpression &pattern, int count, int timeoutMs) const
    {
        return m_log.WaitFor(pattern, count, timeoutMs);
    }
    // Forgets the log so far: later Log/Count/WaitFor see only new lines.
    void MarkLog() { m_log.Mark(); }

    // The MAC of emulated switch 1, 2, ... and its text in the log.
    static QByteArray SwitchMac(int index);
    static QString MacText(const QByteArray &mac);

private:
    QTemporaryDir m_dir;
    PeerLogFile m_log;
    // Last, so that it is stopped before its log's folder goes.
    PeerProcess m_process{QStringLiteral("emulator")};
};
