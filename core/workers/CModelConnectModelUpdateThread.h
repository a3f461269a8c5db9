#pragma once

#include "CModelWorkerThread.h"

#include <QByteArray>

#include <mutex>

// Refreshes the devices hanging on one switch. Each request names the switch;
// a request during a pass ends that pass at its next device and starts a new
// one for the switch named last. The thread ends when no request is left.
class CModelConnectModelUpdateThread : public CModelWorkerThread
{
public:
    explicit CModelConnectModelUpdateThread(CModelInfo *owner) : CModelWorkerThread(owner) {}

    int UpdateRequest(const QByteArray &mac);

protected:
    void RunLoop() override;

private:
    QByteArray Target();
    void RunPass(const QByteArray &target);

    std::mutex m_targetMutex;
    QByteArray m_target;   // under m_targetMutex
};
