/*
 * Groups the positions of a snapshot by parent and builds filtered copies from them. Sync has to
 * run first, since the other methods read only the list and runs it stored; positions stay valid
 * because they index the copy held here.
 */
#include "SnapshotByParent.h"

#include <algorithm>

void SnapshotByParent::Sync(const QList<ConnectInfo> &snapshot)
{
    if (m_list.isSharedWith(snapshot))
        return;
    m_list = snapshot;
    m_parents.clear();
    m_runs.clear();
    // A parent's entries mostly stand together (a snapshot is saved in tree
    // order): they are kept as runs, and the parent is looked up only where
    // a run ends.
    int begin = 0;
    // Goes one step past the last entry so that the final run is closed too. Parents A A B A give
    // A the runs [0, 2) and [3, 4) and B the run [2, 3); an empty list gives none.
    for (int i = 1; i <= m_list.size(); ++i) {
        const QByteArray &parent = m_list.at(begin).ParentMacAddrRef();
        if (i < m_list.size() && m_list.at(i).ParentMacAddrRef() == parent)
            continue;
        auto it = m_runs.find(parent);
        if (it == m_runs.end()) {
            m_parents.append(parent);
            it = m_runs.insert(parent, {});
        }
        it->append({begin, i});
        begin = i;
    }
}

QList<ConnectInfo> SnapshotByParent::Without(const UnreadParents &unread) const
{
    QVector<Run> kept;
    for (const QByteArray &parent : m_parents) {
        if (!unread.NotCompared(parent))
            kept += m_runs.value(parent);
    }
    // Runs were collected parent by parent, so a parent with scattered runs would otherwise pull
    // later entries ahead of another parent's.
    std::sort(kept.begin(), kept.end(), [](const Run &a, const Run &b) { return a.begin < b.begin; });
    return EntriesOf(kept);
}

QList<ConnectInfo> SnapshotByParent::Of(const QByteArray &parent) const
{
    const auto it = m_runs.constFind(parent);
    return it == m_runs.constEnd() ? QList<ConnectInfo>() : EntriesOf(*it);
}

QList<ConnectInfo> SnapshotByParent::EntriesOf(const QVector<Run> &runs) const
{
    int count = 0;
    for (const Run &run : runs)
        count += run.end - run.begin;
    QList<ConnectInfo> out;
    out.reserve(count);
    for (const Run &run : runs) {
        for (int i = run.begin; i < run.end; ++i)
            out.append(m_list.at(i));
    }
    return out;
}
