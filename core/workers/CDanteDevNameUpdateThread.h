#pragma once

#include "CModelWorkerThread.h"

#include <QByteArray>

// A one-shot job that learns a newly seen Dante device's name, maker and
// product and writes them into its device record and its label. It makes at
// most two Dante queries, so it does not look at its stop flag.
class CDanteDevNameUpdateThread : public CModelWorkerThread
{
public:
    CDanteDevNameUpdateThread(CModelInfo *owner, const QByteArray &mac) : CModelWorkerThread(owner), m_mac(mac) {}

    QByteArray GetMacAddr() const { return m_mac; }

protected:
    void RunLoop() override;

private:
    // True when the device's Dante name, maker and product were learnt.
    bool Run();

    const QByteArray m_mac;
};
