#pragma once

#include <QByteArray>
#include <QString>

// What the model information store asks of the network manager: removing the
// label-file notifications, the notification dispatch, recomputing the
// comparison after an import, and where a device hangs in the comparison.
// The network manager registers itself; tests register a double. Every call
// is made with no lock of the store held.
class INetworkManagerLink
{
public:
    virtual ~INetworkManagerLink() = default;

    // Removes the notification entries of `code` for `mac` and `port`;
    // returns the change mask.
    virtual int DeleteEventInfo(QByteArray mac, int code, int port) = 0;
    // Emits one window signal per bit of `mask`.
    virtual int SendNotifyRequest(int mask, QString reason) = 0;
    // Recomputes the comparison and its events without a search reply;
    // returns the change mask.
    virtual int UpdateNetworkInfo() = 0;
    // The first comparison entry whose device is `mac`: its parent and port.
    // False when the device is not in the comparison.
    virtual bool FindCompareMatch(const QByteArray &mac, QByteArray &parentMac, int &port) = 0;
};

void SetNetworkManagerLink(INetworkManagerLink *link);
// Null while no network manager is registered.
INetworkManagerLink *GetNetworkManagerLink();
