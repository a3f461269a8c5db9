#pragma once

#include "ConnectInfo.h"
#include "SlaveConnectInfo.h"
#include "TermConnectInfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// Hash indexes beside the manager's slave, connection and terminal lists, so
// that applying a search reply asks "is this connection known", "is anything
// on this port" and "which entry is this switch" without walking lists that
// grow with the network. The lists stay the truth and keep their order: the
// connection and terminal keys are counted (a count does not move when an
// entry before it goes), and a finder that needs the entry itself still
// takes the first one in list order, walking only when the count says there
// is one.
//
// Guarded by the four topology mutexes, like the lists. A change that is not
// reported entry by entry invalidates the list's part, which is rebuilt from
// the list at its next use; a length that no longer matches does the same.
class TopologyIndex
{
public:
    void InvalidateSlaves() { m_slaveSize = -1; }
    void InvalidateConnects() { m_connectSize = -1; }
    void InvalidateTerms() { m_termSize = -1; }
    void InvalidateAll();

    // Rebuilds what is out of step with the lists.
    void Sync(const QList<SlaveConnectInfo> &slaves, const QList<ConnectInfo> &connects,
              const QList<TermConnectInfo> &terms);
    // The slave part alone. Every change of the slave list and of this part
    // is made under the slave list's mutex too, so this needs only that one.
    void SyncSlaves(const QList<SlaveConnectInfo> &slaves);

    // The position of the switch's entry, -1 when it is not listed.
    int SlavePosition(const QByteArray &mac) const { return m_slavePos.value(mac, -1); }
    void SlaveAppended(const QByteArray &mac, int position);

    bool HasConnect(const QByteArray &parentMac, int port) const;
    bool HasConnect(const QByteArray &parentMac, int port, const QByteArray &mac) const;
    void ConnectAdded(const ConnectInfo &c);
    void ConnectRemoved(const ConnectInfo &c);

    bool HasTerm(const QByteArray &parentMac, int port) const;
    void TermAdded(const TermConnectInfo &t);
    void TermRemoved(const TermConnectInfo &t);

    // Keys of a place (parent and port) and of a placed device.
    static QByteArray PortKey(const QByteArray &parentMac, int port);
    static QByteArray PlaceKey(const QByteArray &parentMac, int port, const QByteArray &mac);

private:
    static void Count(QHash<QByteArray, int> &hash, const QByteArray &key, int delta);

    QHash<QByteArray, int> m_slavePos;
    QHash<QByteArray, int> m_connectPorts;
    QHash<QByteArray, int> m_connectPlaces;
    QHash<QByteArray, int> m_termPorts;
    int m_slaveSize = -1;
    int m_connectSize = -1;
    int m_termSize = -1;
};
