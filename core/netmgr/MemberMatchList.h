#pragma once

#include "CompareMatchInfo.h"
#include "ConnectInfo.h"

#include <QByteArray>
#include <QList>

// The manager's match list, with what it was last compared whole against. A
// terminal pass that changed only its own switch's terminals compares that
// switch again and keeps the rest, which is right only while the list is the
// result of a whole comparison of the member lists and the snapshot and the
// PC's address are still those it was compared with. Every change of the
// list goes through here, so that nothing but such a comparison leaves it
// taken for whole. Under the topology mutexes (readers: the match list's).
class MemberMatchList
{
public:
    const QList<CompareMatchInfo> &Entries() const { return m_entries; }
    // The first entry whose device is `mac`, or null.
    const CompareMatchInfo *FindDevice(const QByteArray &mac) const;

    // The result of a whole comparison of the member lists with `snapshot`
    // (as it came in, before any parent was left out) for the PC's adapter
    // `pcMac`.
    void SetCompared(QList<CompareMatchInfo> entries, const QList<ConnectInfo> &snapshot, const QByteArray &pcMac);
    // Any other list, or none: not a whole comparison.
    void Set(QList<CompareMatchInfo> entries);
    void Clear() { Set(QList<CompareMatchInfo>()); }

    // Whether the list is a whole comparison with this snapshot (the same
    // list, not one equal to it) for this adapter.
    bool IsComparedWith(const QList<ConnectInfo> &snapshot, const QByteArray &pcMac) const;
    // The adapter of the whole comparison.
    const QByteArray &PcMac() const { return m_pcMac; }
    // One parent compared again against the same snapshot: `run` takes the
    // place of the `count` entries from `from`, moving the rest only by the
    // difference in length. The list stays whole.
    void ReplaceRun(int from, int count, const QList<CompareMatchInfo> &run);

private:
    QList<CompareMatchInfo> m_entries;
    bool m_whole = false;
    QList<ConnectInfo> m_snapshot;
    QByteArray m_pcMac;
};
