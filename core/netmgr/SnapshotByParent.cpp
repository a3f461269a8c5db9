#include "SnapshotByParent.h"

#include <algorithm>

void SnapshotByParent::Sync(const QList<ConnectInfo> &snapshot)
{
    if (m_list.isSharedWith(snapshot))
        return;
    m_list = snapshot;
    m_parents.clear();
    m_positions.clear();
    for (int i = 0; i < m_list.size(); ++i) {
        const QByteArray &parent = m_list.at(i).GetParentMacAddr();
        auto it = m_positions.find(parent);
        if (it == m_positions.end()) {
            m_parents.append(parent);
            it = m_positions.insert(parent, {});
        }
        it->append(i);
    }
}

QList<ConnectInfo> SnapshotByParent::Without(const QSet<QByteArray> &parents) const
{
    QVector<int> kept;
    for (const QByteArray &parent : m_parents) {
        if (!parents.contains(parent))
            kept += m_positions.value(parent);
    }
    std::sort(kept.begin(), kept.end());
    QList<ConnectInfo> out;
    out.reserve(kept.size());
    for (int i : qAsConst(kept))
        out.append(m_list.at(i));
    return out;
}

QList<ConnectInfo> SnapshotByParent::Of(const QByteArray &parent) const
{
    QList<ConnectInfo> out;
    const auto it = m_positions.constFind(parent);
    if (it == m_positions.constEnd())
        return out;
    out.reserve(it->size());
    for (int i : *it)
        out.append(m_list.at(i));
    return out;
}
