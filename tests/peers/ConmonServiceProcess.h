#pragma once

#include "PeerLogFile.h"
#include "PeerProcess.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

// Runs the ConMon service peer program (tess_conmon_service) and talks to
// it: one command line in, one answer line out; the log of decoded datagrams
// is a file the test reads. With a namespace name the program runs inside
// that network namespace (ip netns exec); otherwise in the test's own, which
// after NetnsVethPair::Create is a private one, so port 8900 is free there.
class ConmonServiceProcess
{
public:
    ConmonServiceProcess() = default;
    ConmonServiceProcess(const ConmonServiceProcess &) = delete;
    ConmonServiceProcess &operator=(const ConmonServiceProcess &) = delete;

    // port 0 takes a free port; Port() tells which.
    bool Start(quint16 port, QString *error, const QString &netns = QString());
    void Stop() { m_process.Stop(); }   // the service ends on end of input
    quint16 Port() const { return m_port; }

    // Sends one command and waits for its answer; false unless it is "ok".
    bool Command(const QString &line, QString *answer = nullptr) { return m_process.Command(line, answer); }

    QStringList Log() const { return m_log.Lines(); }
    int Count(const QRegularExpression &pattern) const { return m_log.Count(pattern); }
    bool WaitFor(const QRegularExpression &pattern, int count, int timeoutMs) const
    {
        return m_log.WaitFor(pattern, count, timeoutMs);
    }
    void MarkLog() { m_log.Mark(); }

private:
    QTemporaryDir m_dir;
    PeerLogFile m_log;
    quint16 m_port = 0;
    // Last, so that it is stopped before its log's folder goes.
    PeerProcess m_process{QStringLiteral("conmon service")};
};
