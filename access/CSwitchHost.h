#pragma once

#include "ISwitchHost.h"

#include <QByteArray>

class CNetworkController;

// The facade's answer to the switch layer's questions: model numbers and the
// firmware-running mark come from the model information store (through
// ISwitchModelStore), firmware progress goes to it, and records made from
// traps go into the facade's event queue. Registered as the process-wide host by the facade
// that owns it, for as long as that facade lives.
class CSwitchHost : public ISwitchHost
{
public:
    explicit CSwitchHost(CNetworkController &owner) : m_owner(owner) {}

    int GetModelNo(const QByteArray &mac) override;
    bool IsFwUpdateRunning(const QByteArray &mac) override;
    void NotifyFwProgress(int bytes) override;
    void PushEventData(const EventData &record) override;

    // Marks (or unmarks) a switch as receiving firmware, so that no parameter
    // request goes to it meanwhile.
    void SetFwUpdateRunning(const QByteArray &mac, bool running);

private:
    CNetworkController &m_owner;
};
