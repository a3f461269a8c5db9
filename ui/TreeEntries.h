#pragma once

#include "CompareMatchInfo.h"

#include <QList>

// The entries of one parent in a comparison list sorted by parent: a stretch
// of that list, shared rather than copied, so that a tree build of thousands
// of entries reaches each node's entries without copying them.
class TreeEntries
{
public:
    using const_iterator = QList<CompareMatchInfo>::const_iterator;

    TreeEntries() = default;
    explicit TreeEntries(const QList<CompareMatchInfo> &list) : m_list(list), m_from(0), m_to(list.size()) {}
    TreeEntries(const QList<CompareMatchInfo> &list, int from, int to) : m_list(list), m_from(from), m_to(to) {}

    const_iterator begin() const { return m_list.cbegin() + m_from; }
    const_iterator end() const { return m_list.cbegin() + m_to; }
    int size() const { return m_to - m_from; }

private:
    QList<CompareMatchInfo> m_list;
    int m_from = 0;
    int m_to = 0;
};
