#pragma once

#include "PeerProcess.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Runs the Dante device peer program (tess_dante_device), inside a network
// namespace when one is named (ip netns exec), and asks it what it received.
class DanteDeviceProcess
{
public:
    struct Request {
        quint16 version = 0;
        quint16 length = 0;
        quint16 sequence = 0;
        quint16 opcode = 0;
    };

    DanteDeviceProcess() = default;
    DanteDeviceProcess(const DanteDeviceProcess &) = delete;
    DanteDeviceProcess &operator=(const DanteDeviceProcess &) = delete;

    // faults: "OPCODE=KIND" entries as the program takes them.
    bool Start(const QString &address, QString *error, const QString &netns = QString(),
               const QStringList &faults = QStringList());
    void Stop() { m_process.Stop(); }
    quint16 Port() const { return m_port; }
    // Every request so far, in order; false when the program does not answer.
    bool Requests(QVector<Request> *requests);

private:
    quint16 m_port = 0;
    PeerProcess m_process{QStringLiteral("device peer")};
};
