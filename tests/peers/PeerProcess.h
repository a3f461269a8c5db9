#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// A peer program a fixture runs and talks to over its standard input and
// output, one line each way: started (inside a network namespace through
// ip netns exec when one is named) until it says "ready", asked, stopped.
class PeerProcess
{
public:
    // `what` names the program in errors and warnings.
    explicit PeerProcess(const QString &what) : m_what(what) {}
    ~PeerProcess() { Stop(); }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Stops a running one first. `ready` gets what the ready line says after
    // "ready " (the port of a service that took a free one).
    bool Start(const QString &program, const QStringList &args, const QString &netns, QString *error,
               QByteArray *ready = nullptr);
    // Closes its input, which ends every peer program, and kills one that
    // does not end within 3 s.
    void Stop();

    // Sends one line and waits for the answer; false unless it is "ok".
    bool Command(const QString &line, QString *answer = nullptr);
    void Write(const QByteArray &line);
    bool ReadLine(QByteArray *line, int timeoutMs);

private:
    QString m_what;
    QProcess m_process;
    QByteArray m_pending;
};
