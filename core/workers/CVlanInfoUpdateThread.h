#pragma once

#include "CNetmngWorkerThread.h"
#include "ModelVlanInfo.h"

#include <QList>

// One-shot job: reads the VLAN membership of every port of one switch and
// stores it in the switch's record. The ports are shown at once with empty
// lists; a stop request leaves those placeholders.
class CVlanInfoUpdateThread : public CNetmngWorkerThread
{
public:
    // Placeholder VLAN IDs: the model has no VLANs (also an access point's
    // own entry on port -1), and the read of the port failed.
    static constexpr int kNoVlanId = -1;
    static constexpr int kReadFailedVlanId = -2;

    CVlanInfoUpdateThread(const QByteArray &mac, int portCount) : CNetmngWorkerThread(mac), m_portCount(portCount) {}

    int ClearVlanInfo();
    int GetVlanInfo();

    // Ports 1..portCount, each holding only `entry`, or nothing when `entry`
    // is null.
    static QList<ModelVlanInfo> PlaceholderList(int portCount, const VlanIdInfo *entry);

protected:
    void run() override;

private:
    const int m_portCount;
};
