#pragma once

#include "ConnectInfo.h"
#include "UnreadParents.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

// The snapshot's connections by parent, for the comparisons on the manager's
// own lists: a comparison while the network is still being read leaves out
// the parents not read yet, and must not walk the whole snapshot for that
// after every search reply. Kept while the snapshot's list stays the same:
// its copies share one block of data until it changes, and the copy held
// here keeps that block from being reused.
class SnapshotByParent
{
public:
    // Regroups when `snapshot` is not the list grouped last.
    void Sync(const QList<ConnectInfo> &snapshot);
    // Every parent, in the order of its first entry.
    const QList<QByteArray> &Parents() const { return m_parents; }
    // The entries whose parent is compared, in list order.
    QList<ConnectInfo> Without(const UnreadParents &unread) const;
    // The entries of one parent, in list order.
    QList<ConnectInfo> Of(const QByteArray &parent) const;

private:
    // Positions [begin, end) of the list, all of one parent.
    struct Run
    {
        int begin;
        int end;
    };
    // The entries of `runs`, one run after the other.
    QList<ConnectInfo> EntriesOf(const QVector<Run> &runs) const;

    QList<ConnectInfo> m_list;
    QList<QByteArray> m_parents;
    QHash<QByteArray, QVector<Run>> m_runs;
};
