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

QList<ConnectInfo> SnapshotByParent::Without(const QSet<QByteArray> &parents) const
{
    QVector<Run> kept;
    for (const QByteArray &parent : m_parents) {
        if (!parents.contains(parent))
            kept += m_runs.value(parent);
    }
    std::sort(kept.begin(), kept.end(), [](const Run &a, const Run &b) { return a.begin < b.begin; });
    QList<ConnectInfo> out;
    for (const Run &run : qAsConst(kept)) {
        for (int i = run.begin; i < run.end; ++i)
            out.append(m_list.at(i));
    }
    return out;
}

QList<ConnectInfo> SnapshotByParent::Of(const QByteArray &parent) const
{
    QList<ConnectInfo> out;
    const auto it = m_runs.constFind(parent);
    if (it == m_runs.constEnd())
        return out;
    for (const Run &run : *it) {
        for (int i = run.begin; i < run.end; ++i)
            out.append(m_list.at(i));
    }
    return out;
}
