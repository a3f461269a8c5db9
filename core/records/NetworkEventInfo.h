/*
 * Extends a network entry with a message text that has no setter: it comes in through the
 * constructor, while a default-constructed entry holds a null QString.
 */
#pragma once

#include "NetworkEntryInfo.h"

#include <QString>

// One history entry: something that happened on the network.
class NetworkEventInfo : public NetworkEntryInfo
{
public:
    NetworkEventInfo() = default;
    NetworkEventInfo(QDateTime dateTime, int kind, QByteArray mac, QByteArray subMac, QList<int> portList,
                     MacPortInfo macPort, int queueNo, QString message)
        : NetworkEntryInfo(dateTime, kind, mac, subMac, portList, macPort, queueNo), m_message(message)
    {
    }

    QString GetMessage() const { return m_message; }

private:
    QString m_message;
};
