/*
 * Answers questions about three topology lists from hashes: the first position of a switch, and
 * how many entries sit on a port or at a placed device. Each part remembers the length of the list
 * it mirrors, with -1 for invalid. Sync compares that length with the real one and rebuilds on a
 * mismatch, while the Added, Removed and Appended calls keep a valid part current in between. The
 * lookups read the hashes without checking validity, so after an invalidation a Sync must come
 * before them.
 */
#include "TopologyIndex.h"

namespace {

// A MAC with its length in front, so that keys of MACs of other lengths
// cannot run into each other.
void AppendMac(QByteArray &key, const QByteArray &mac)
{
    // The length takes one byte, so a 6-byte MAC adds 7 bytes to the key.
    key.append(char(mac.size() & 0xff));
    key.append(mac);
}

} // namespace

QByteArray TopologyIndex::PortKey(const QByteArray &parentMac, int port)
{
    QByteArray key;
    // The 5 is one length byte plus a 4-byte int: 11 bytes in all for a 6-byte MAC.
    key.reserve(parentMac.size() + 5);
    AppendMac(key, parentMac);
    // The port goes in as its bytes in memory, so a key has meaning inside the running program and
    // is no portable format.
    key.append(reinterpret_cast<const char *>(&port), int(sizeof port));
    return key;
}

QByteArray TopologyIndex::PlaceKey(const QByteArray &parentMac, int port, const QByteArray &mac)
{
    QByteArray key = PortKey(parentMac, port);
    AppendMac(key, mac);
    return key;
}

// A key exists only while its count is positive, which is why the Has methods need no more than
// contains. Two entries on one port count 1, 2; removing one leaves 1 and the port still reads as
// used, removing the other erases the key. A negative delta for an unknown key is ignored.
void TopologyIndex::Count(QHash<QByteArray, int> &hash, const QByteArray &key, int delta)
{
    auto it = hash.find(key);
    if (it == hash.end()) {
        if (delta > 0)
            hash.insert(key, delta);
        return;
    }
    *it += delta;
    if (*it <= 0)
        hash.erase(it);
}

void TopologyIndex::InvalidateAll()
{
    InvalidateSlaves();
    InvalidateConnects();
    InvalidateTerms();
}

// The length is the sole sign of a stale part. An entry replaced by another leaves the length
// equal and is not noticed here, so such a change needs the matching Invalidate call.
void TopologyIndex::Sync(const QList<SlaveConnectInfo> &slaves, const QList<ConnectInfo> &connects,
                         const QList<TermConnectInfo> &terms)
{
    SyncSlaves(slaves);
    if (m_connectSize != connects.size()) {
        m_connectPorts.clear();
        m_connectPlaces.clear();
        // Must be 0 and not -1, because ConnectAdded returns at once on a negative size; from 0 it
        // counts up to the length of the list.
        m_connectSize = 0;
        for (const ConnectInfo &c : connects)
            ConnectAdded(c);
    }
    if (m_termSize != terms.size()) {
        m_termPorts.clear();
        m_termSize = 0;
        for (const TermConnectInfo &t : terms)
            TermAdded(t);
    }
}

void TopologyIndex::SyncSlaves(const QList<SlaveConnectInfo> &slaves)
{
    if (m_slaveSize == slaves.size())
        return;
    m_slavePos.clear();
    m_slavePos.reserve(slaves.size());
    // Runs backwards so that for a MAC listed at 2 and 7 the insert of 2 comes last and replaces
    // 7: the first entry wins.
    for (int i = slaves.size() - 1; i >= 0; --i)
        m_slavePos.insert(slaves.at(i).GetMacAddr(), i);
    m_slaveSize = slaves.size();
}

void TopologyIndex::SlaveAppended(const QByteArray &mac, int position)
{
    if (m_slaveSize < 0)   // rebuilt from the list at its next use
        return;
    // A repeated MAC keeps its first position, yet the size still grows below, since it mirrors
    // the list's length and not the number of keys.
    if (!m_slavePos.contains(mac))
        m_slavePos.insert(mac, position);
    ++m_slaveSize;
}

bool TopologyIndex::HasConnect(const QByteArray &parentMac, int port) const
{
    return m_connectPorts.contains(PortKey(parentMac, port));
}

bool TopologyIndex::HasConnect(const QByteArray &parentMac, int port, const QByteArray &mac) const
{
    return m_connectPlaces.contains(PlaceKey(parentMac, port, mac));
}

void TopologyIndex::ConnectAdded(const ConnectInfo &c)
{
    if (m_connectSize < 0)   // rebuilt from the list at its next use
        return;
    Count(m_connectPorts, PortKey(c.GetParentMacAddr(), c.GetPort()), 1);
    Count(m_connectPlaces, PlaceKey(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr()), 1);
    ++m_connectSize;
}

// The entry must still have the parent, port and MAC it was counted with; otherwise the keys built
// here are not the ones that were raised.
void TopologyIndex::ConnectRemoved(const ConnectInfo &c)
{
    if (m_connectSize < 0)   // rebuilt from the list at its next use
        return;
    Count(m_connectPorts, PortKey(c.GetParentMacAddr(), c.GetPort()), -1);
    Count(m_connectPlaces, PlaceKey(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr()), -1);
    --m_connectSize;
}

bool TopologyIndex::HasTerm(const QByteArray &parentMac, int port) const
{
    return m_termPorts.contains(PortKey(parentMac, port));
}

void TopologyIndex::TermAdded(const TermConnectInfo &t)
{
    if (m_termSize < 0)
        return;
    Count(m_termPorts, PortKey(t.GetParentMacAddr(), t.GetPort()), 1);
    ++m_termSize;
}

void TopologyIndex::TermRemoved(const TermConnectInfo &t)
{
    if (m_termSize < 0)
        return;
    Count(m_termPorts, PortKey(t.GetParentMacAddr(), t.GetPort()), -1);
    --m_termSize;
}
