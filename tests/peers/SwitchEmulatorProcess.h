#pragma once

#include <QByteArray>
#include <QProcess>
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
    SwitchEmulatorProcess() = default;
    ~SwitchEmulatorProcess();

    bool Start(const NetnsVethPair &pair, QString *error);
    void Stop();

    // Sends one command and waits for its answer; false unless it is "ok".
    bool Command(const QString &line, QString *answer = nullptr);

    QStringList Log() const;
    int Count(const QRegularExpression &pattern) const;
    // Waits until at least `count` log lines match.
    bool WaitFor(const QRegularExpression &pattern, int count, int timeoutMs) const;
    // Forgets the log so far: later Log/Count/WaitFor see only new lines.
    void MarkLog();

    // The MAC of emulated switch 1, 2, ... and its text in the log.
    static QByteArray SwitchMac(int index);
    static QString MacText(const QByteArray &mac);

private:
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_logPath;
    qint64 m_logMark = 0;
    QByteArray m_pending;
};
