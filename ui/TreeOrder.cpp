#include "TreeOrder.h"

#include <algorithm>
#include <vector>

// A MAC of up to 8 bytes, padded with zero bytes, compares as a number the
// way TreeOrder compares its bytes (the length settles a tie, the shorter
// first), so the keys are made once per entry instead of copying both MACs in
// every comparison of a list of thousands.
void SortForTree(QList<CompareMatchInfo> &list)
{
    // The comparison hands its list over in this order already; a stable
    // sort of a sorted list changes nothing.
    if (std::is_sorted(list.cbegin(), list.cend(), TreeOrder))
        return;
    struct Key
    {
        quint64 parent;
        int length;
        quint32 port;
        int index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const CompareMatchInfo &entry = list.at(i);
        const QByteArray parent = entry.GetParentMacAddr();
        if (parent.size() > 8) {
            std::stable_sort(list.begin(), list.end(), TreeOrder);
            return;
        }
        quint64 value = 0;
        for (int b = 0; b < 8; ++b)
            value = value << 8 | (b < parent.size() ? uchar(parent.at(b)) : 0u);
        keys.push_back({value, int(parent.size()), quint32(entry.GetPort()), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (a.parent != b.parent)
            return a.parent < b.parent;
        if (a.length != b.length)
            return a.length < b.length;
        return a.port < b.port;
    });
    // Into place by swaps, tracking where each entry has gone: the entries
    // are moved, not copied.
    std::vector<int> holds(keys.size());      // the original entry at each position
    std::vector<int> position(keys.size());   // the position of each original entry
    for (size_t i = 0; i < keys.size(); ++i)
        holds[i] = position[i] = int(i);
    for (int i = 0; i < int(keys.size()); ++i) {
        const int from = position[keys[i].index];
        if (from == i)
            continue;
        list.swapItemsAt(i, from);
        const int moved = holds[i];
        holds[from] = moved;
        position[moved] = from;
        holds[i] = keys[i].index;
        position[keys[i].index] = i;
    }
}

QHash<QByteArray, TreeEntries> EntriesByParent(const QList<CompareMatchInfo> &sorted)
{
    QHash<QByteArray, TreeEntries> byParent;
    for (int from = 0; from < sorted.size();) {
        const QByteArray parent = sorted.at(from).GetParentMacAddr();
        int to = from + 1;
        while (to < sorted.size() && sorted.at(to).GetParentMacAddr() == parent)
            ++to;
        byParent.insert(parent, TreeEntries(sorted, from, to));
        from = to;
    }
    return byParent;
}
