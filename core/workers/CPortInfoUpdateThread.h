#pragma once

#include "CNetmngWorkerThread.h"

// One-shot job: reads the link speed and traffic of one port of one switch
// (a device was found on it) into the switch's record.
class CPortInfoUpdateThread : public CNetmngWorkerThread
{
public:
    CPortInfoUpdateThread(const QByteArray &mac, int port) : CNetmngWorkerThread(mac, port) {}

    int GetPortInfo();

protected:
    void run() override;
};
