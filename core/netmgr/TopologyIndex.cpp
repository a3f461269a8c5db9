/*
 * Answers questions about slaves, connections and terminals by MAC and port without walking the
 * lists. Connections and terminals are counted per parent in shared Ports records, and slaves are
 * mapped to list positions. Sync rebuilds the parts whose recorded size differs from the list's
 * length; between rebuilds the Added, Removed and Appended methods keep counts and sizes in step.
 * A negative size marks a part as stale, and those methods then leave it alone until Sync.
 */
#include "TopologyIndex.h"

bool TopologyIndex::Ports::HasConnect(int port) const
{
    for (const Connect &c : connects) {
        if (c.port == port)
            return true;
    }
    return false;
}

bool TopologyIndex::Ports::HasConnect(int port, const MacKey &mac) const
{
    for (const Connect &c : connects) {
        if (c.port == port && c.mac == mac)
            return true;
    }
    return false;
}

bool TopologyIndex::Ports::HasTerm(int port) const
{
    for (const auto &t : termPorts) {
        if (t.first == port)
            return true;
    }
    return false;
}

// The pointer leads into m_ports, so it must be used before the next change to that container.
// Looking up an unknown parent adds no record.
const TopologyIndex::Ports *TopologyIndex::PortsOf(const MacKey &parent) const
{
    const auto it = m_ports.constFind(parent);
    return it == m_ports.constEnd() ? nullptr : &it.value();
}

// Adds delta to the count for one parent, port and MAC. Duplicates are counted, not stored twice:
// after two equal connections are added, removing one leaves count 1 and HasConnect still finds
// it.
void TopologyIndex::CountConnect(const ConnectInfo &c, int delta)
{
    const MacKey parent(c.GetParentMacAddr());
    const MacKey mac(c.GetMacAddr());
    Ports &ports = m_ports[parent];
    for (int i = 0; i < ports.connects.size(); ++i) {
        Ports::Connect &known = ports.connects[i];
        if (known.port != c.GetPort() || known.mac != mac)
            continue;
        known.count += delta;
        if (known.count <= 0) {
            ports.connects.remove(i);
            if (ports.connects.isEmpty() && ports.termPorts.isEmpty())
                m_ports.remove(parent);
        }
        // Leave at once: known, and perhaps ports, may refer to something just removed.
        return;
    }
    // Nothing matched. An addition starts a new count; a removal has nothing to lower, but the
    // lookup above may have created an empty record for the parent, which must go again.
    if (delta > 0)
        ports.connects.append({c.GetPort(), mac, delta});
    else if (ports.connects.isEmpty() && ports.termPorts.isEmpty())
        m_ports.remove(parent);
}

// Keeps two counts: terminals per device MAC, whatever their parent, and terminals per parent and
// port. The second ignores the device, so two terminals on one port give that port count 2.
void TopologyIndex::CountTerm(const TermConnectInfo &t, int delta)
{
    const MacKey device(t.GetMacAddr());
    int &devices = m_termDevices[device];
    devices += delta;
    if (devices <= 0)
        m_termDevices.remove(device);
    const MacKey parent(t.GetParentMacAddr());
    Ports &ports = m_ports[parent];
    for (int i = 0; i < ports.termPorts.size(); ++i) {
        auto &known = ports.termPorts[i];
        if (known.first != t.GetPort())
            continue;
        known.second += delta;
        if (known.second <= 0) {
            ports.termPorts.remove(i);
            if (ports.connects.isEmpty() && ports.termPorts.isEmpty())
                m_ports.remove(parent);
        }
        return;
    }
    if (delta > 0)
        ports.termPorts.append({t.GetPort(), delta});
    else if (ports.connects.isEmpty() && ports.termPorts.isEmpty())
        m_ports.remove(parent);
}

void TopologyIndex::InvalidateAll()
{
    InvalidateSlaves();
    InvalidateConnects();
    InvalidateTerms();
}

void TopologyIndex::Sync(const QList<SlaveConnectInfo> &slaves, const QList<ConnectInfo> &connects,
                         const QList<TermConnectInfo> &terms)
{
    SyncSlaves(slaves);
    // Only lengths are compared, so a change that keeps the length must have marked its part stale
    // beforehand. A negative size never equals a length and forces the rebuild.
    const bool connectsStale = m_connectSize != connects.size();
    const bool termsStale = m_termSize != terms.size();
    if (!connectsStale && !termsStale)
        return;
    // Connections and terminals share these records, so only the stale half is emptied and the
    // other keeps its counts.
    for (Ports &ports : m_ports) {
        if (connectsStale)
            ports.connects.clear();
        if (termsStale)
            ports.termPorts.clear();
    }
    if (connectsStale) {
        // Zero first, because ConnectAdded ignores calls while the size is negative. Each call
        // then raises it by one, up to the list's length.
        m_connectSize = 0;
        for (const ConnectInfo &c : connects)
            ConnectAdded(c);
    }
    if (termsStale) {
        m_termSize = 0;
        m_termDevices.clear();
        for (const TermConnectInfo &t : terms)
            TermAdded(t);
    }
    // Parents left with nothing after the rebuild go.
    for (auto it = m_ports.begin(); it != m_ports.end();) {
        if (it->connects.isEmpty() && it->termPorts.isEmpty())
            it = m_ports.erase(it);
        else
            ++it;
    }
}

void TopologyIndex::SyncSlaves(const QList<SlaveConnectInfo> &slaves)
{
    if (m_slaveSize == slaves.size())
        return;
    m_slavePos.clear();
    m_slavePos.reserve(slaves.size());
    // Backwards, so that the first of several entries with one MAC wins: with duplicates at 0 and
    // 3, position 3 is stored and then overwritten by 0.
    for (int i = slaves.size() - 1; i >= 0; --i)
        m_slavePos.insert(MacKey(slaves.at(i).GetMacAddr()), i);
    m_slaveSize = slaves.size();
}

void TopologyIndex::SlaveAppended(const QByteArray &mac, int position)
{
    if (m_slaveSize < 0)   // rebuilt from the list at its next use
        return;
    const MacKey key(mac);
    // An earlier entry with this MAC keeps its position, as in a full rebuild. The size still
    // grows, since it counts list entries and not distinct MACs.
    if (!m_slavePos.contains(key))
        m_slavePos.insert(key, position);
    ++m_slaveSize;
}

bool TopologyIndex::HasConnect(const QByteArray &parentMac, int port) const
{
    const Ports *ports = PortsOf(MacKey(parentMac));
    return ports && ports->HasConnect(port);
}

bool TopologyIndex::HasConnect(const QByteArray &parentMac, int port, const QByteArray &mac) const
{
    const Ports *ports = PortsOf(MacKey(parentMac));
    return ports && ports->HasConnect(port, MacKey(mac));
}

void TopologyIndex::ConnectAdded(const ConnectInfo &c)
{
    if (m_connectSize < 0)   // rebuilt from the list at its next use
        return;
    CountConnect(c, 1);
    ++m_connectSize;
}

void TopologyIndex::ConnectRemoved(const ConnectInfo &c)
{
    if (m_connectSize < 0)   // rebuilt from the list at its next use
        return;
    CountConnect(c, -1);
    --m_connectSize;
}

bool TopologyIndex::HasTerm(const QByteArray &parentMac, int port) const
{
    const Ports *ports = PortsOf(MacKey(parentMac));
    return ports && ports->HasTerm(port);
}

int TopologyIndex::TermCountOf(const QByteArray &parentMac) const
{
    const Ports *ports = PortsOf(MacKey(parentMac));
    if (!ports)
        return 0;
    // Adds up the ports' counts, not the ports: two terminals on port 1 and one on port 5 give 3.
    int count = 0;
    for (const auto &t : ports->termPorts)
        count += t.second;
    return count;
}

void TopologyIndex::TermAdded(const TermConnectInfo &t)
{
    // While stale, the terminals are left uncounted here; Sync will count them from the list, this
    // one included if it is there.
    if (m_termSize < 0)
        return;
    CountTerm(t, 1);
    ++m_termSize;
}

void TopologyIndex::TermRemoved(const TermConnectInfo &t)
{
    if (m_termSize < 0)
        return;
    CountTerm(t, -1);
    --m_termSize;
}
