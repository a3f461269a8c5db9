#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <algorithm>

// A list of records keyed by MAC, with a hash from each MAC to the position
// of its first record. The list keeps its order and its first-match rule; the
// hash only spares the walk, which a site with thousands of devices cannot
// afford on every look-up. The owner guards it with the list's own mutex.
//
// Records are reached by position for reading and changing; a record's MAC
// must not change while it is listed (none of the callers does that).
template <class T, QByteArray (T::*Key)() const>
class MacIndexedList
{
public:
    using const_iterator = typename QList<T>::const_iterator;

    MacIndexedList() = default;
    MacIndexedList(const QList<T> &list) { Assign(list); }
    MacIndexedList &operator=(const QList<T> &list)
    {
        Assign(list);
        return *this;
    }

    // The position of the first record of `mac`, or -1.
    int IndexOf(const QByteArray &mac) const { return m_index.value(mac, -1); }

    int size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    const T &at(int i) const { return m_list.at(i); }
    T &operator[](int i) { return m_list[i]; }
    const_iterator begin() const { return m_list.cbegin(); }
    const_iterator end() const { return m_list.cend(); }

    void append(const T &record)
    {
        const QByteArray mac = (record.*Key)();
        if (!m_index.contains(mac))
            m_index.insert(mac, m_list.size());
        m_list.append(record);
    }

    void clear()
    {
        m_list.clear();
        m_index.clear();
    }

    // Every change of order goes through here, so the hash follows it.
    template <class Less>
    void StableSort(Less less)
    {
        std::stable_sort(m_list.begin(), m_list.end(), less);
        Reindex();
    }

    // A copy that shares no storage with the member: the copy outlives the
    // lock, and a shared QList would decide from a relaxed count whether the
    // member's next append may grow in place.
    QList<T> List() const
    {
        QList<T> copy;
        copy.reserve(m_list.size());
        for (const T &record : m_list)
            copy.append(record);
        return copy;
    }
    operator QList<T>() const { return List(); }

private:
    void Assign(const QList<T> &list)
    {
        m_list = list;
        Reindex();
    }
    void Reindex()
    {
        m_index.clear();
        m_index.reserve(m_list.size());
        for (int i = m_list.size() - 1; i >= 0; --i)
            m_index.insert((m_list.at(i).*Key)(), i);
    }

    QList<T> m_list;
    QHash<QByteArray, int> m_index;
};
