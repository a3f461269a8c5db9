/*
 * Keeps the match list beside the snapshot and adapter address of its last whole comparison. Set
 * clears only the whole mark, so those two count only while m_whole is true.
 */
#include "MemberMatchList.h"

#include <algorithm>
#include <utility>

const CompareMatchInfo *MemberMatchList::FindDevice(const QByteArray &mac) const
{
    const auto it = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                 [&mac](const CompareMatchInfo &m) { return m.GetMacAddr() == mac; });
    return it == m_entries.cend() ? nullptr : &*it;
}

void MemberMatchList::SetCompared(QList<CompareMatchInfo> entries, const QList<ConnectInfo> &snapshot,
                                  const QByteArray &pcMac)
{
    m_entries = std::move(entries);
    m_whole = true;
    m_snapshot = snapshot;
    m_pcMac = pcMac;
}

void MemberMatchList::Set(QList<CompareMatchInfo> entries)
{
    m_entries = std::move(entries);
    m_whole = false;
}

bool MemberMatchList::IsComparedWith(const QList<ConnectInfo> &snapshot, const QByteArray &pcMac) const
{
    const bool hasSnapshot = !snapshot.isEmpty();
    // Two empty lists match without sharing data; otherwise both must share one block. Holding a
    // copy makes a later write to the caller's list detach, so it stops matching.
    return m_whole && hasSnapshot != m_snapshot.isEmpty() && (!hasSnapshot || snapshot.isSharedWith(m_snapshot))
           && m_pcMac == pcMac;
}

void MemberMatchList::ReplaceRun(int from, int count, const QList<CompareMatchInfo> &run)
{
    const int common = std::min(count, int(run.size()));
    // Count 3 with a run of 2 overwrites two entries and erases the one at from + 2; count 1 with
    // a run of 3 inserts two.
    for (int i = 0; i < common; ++i)
        m_entries[from + i] = run.at(i);
    if (count > common)
        m_entries.erase(m_entries.begin() + from + common, m_entries.begin() + from + count);
    for (int i = common; i < run.size(); ++i)
        m_entries.insert(from + i, run.at(i));
}
