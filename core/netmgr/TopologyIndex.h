#pragma once

#include "ConnectInfo.h"
#include "MacKeys.h"
#include "SlaveConnectInfo.h"
#include "TermConnectInfo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QVector>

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
    int SlavePosition(const QByteArray &mac) const { return m_slavePos.value(MacKey(mac), -1); }
    void SlaveAppended(const QByteArray &mac, int position);

    // What is known on the ports of one parent (a switch or an access
    // point): its connections by port and device, and the ports that carry
    // terminals, each counted. A reply asks about all ports of one parent, so
    // its entries are kept together and found with one look-up.
    struct Ports
    {
        struct Connect
        {
            int port;
            MacKey mac;
            int count;
        };
        QVector<Connect> connects;
        QVector<QPair<int, int>> termPorts;   // port, count

        bool HasConnect(int port) const;
        bool HasConnect(int port, const MacKey &mac) const;
        bool HasTerm(int port) const;
    };
    // Null when nothing is known on the parent's ports.
    const Ports *PortsOf(const MacKey &parent) const;

    bool HasConnect(const QByteArray &parentMac, int port) const;
    bool HasConnect(const QByteArray &parentMac, int port, const QByteArray &mac) const;
    void ConnectAdded(const ConnectInfo &c);
    void ConnectRemoved(const ConnectInfo &c);

    bool HasTerm(const QByteArray &parentMac, int port) const;
    // The terminals on the parent's ports.
    int TermCountOf(const QByteArray &parentMac) const;
    // A terminal with this device MAC on any port of any parent.
    bool HasTermDevice(const QByteArray &mac) const { return m_termDevices.contains(MacKey(mac)); }
    void TermAdded(const TermConnectInfo &t);
    void TermRemoved(const TermConnectInfo &t);

    // Keys of a place (parent and port) and of a placed device.
    static MacPortKey PortKey(const QByteArray &parentMac, int port) { return {MacKey(parentMac), port}; }
    static MacPlaceKey PlaceKey(const QByteArray &parentMac, int port, const QByteArray &mac)
    {
        return {MacKey(parentMac), port, MacKey(mac)};
    }

private:
    void CountConnect(const ConnectInfo &c, int delta);
    void CountTerm(const TermConnectInfo &t, int delta);

    QHash<MacKey, int> m_slavePos;
    QHash<MacKey, Ports> m_ports;
    QHash<MacKey, int> m_termDevices;   // terminal device MAC, count
    int m_slaveSize = -1;
    int m_connectSize = -1;
    int m_termSize = -1;
};
