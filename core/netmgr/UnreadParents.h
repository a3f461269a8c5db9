#pragma once

#include <QByteArray>
#include <QSet>

#include <utility>

// The parents whose ports are not known yet while the network is being read
// (the manager says which: see CNetworkManager::ParentsNotRead). A device of
// the snapshot that is not seen on such a parent is not yet known, not
// missing, so a parent not read yet is not compared: its live entries are
// taken as they are, its snapshot entries wait for the read, and its
// comparison cautions stay as they were until the read says otherwise.
class UnreadParents
{
public:
    UnreadParents() = default;
    explicit UnreadParents(QSet<QByteArray> parents) : m_parents(std::move(parents)) {}

    // Whether what hangs on `parent` is left out of the comparison.
    bool NotCompared(const QByteArray &parent) const { return !m_parents.isEmpty() && m_parents.contains(parent); }
    // Whether any parent is left out.
    bool Any() const { return !m_parents.isEmpty(); }

private:
    QSet<QByteArray> m_parents;
};
