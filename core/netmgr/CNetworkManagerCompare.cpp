// The comparison of the live connections with the snapshot: a fixed sequence
// of matching passes over working copies of both sides. Each pass moves what
// it decides into the match list, so later passes see only what is left.

#include "CNetworkManager.h"

#include "CModelInfo.h"
#include "COrderedMutex.h"
#include "CompareMatchOrder.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "DetachedCopy.h"
#include "IMainWindow.h"
#include "MacAddress.h"
#include "TopologyIndex.h"

#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void Append(QList<CompareMatchInfo> &matches, ComparePass pass, const ConnectInfo &c, int status)
{
    CompareMatchInfo m(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr(), status);
    m.SetPass(pass);
    matches.append(m);
}

template <class Match>
int IndexOf(const QList<ConnectInfo> &list, Match match)
{
    for (int i = 0; i < list.size(); ++i) {
        if (match(list.at(i)))
            return i;
    }
    return -1;
}

QSet<QByteArray> DeviceSet(const QList<ConnectInfo> &list)
{
    QSet<QByteArray> set;
    set.reserve(list.size());
    for (const ConnectInfo &c : list)
        set.insert(c.GetMacAddr());
    return set;
}

MacPlaceKey PlaceKey(const ConnectInfo &c)
{
    return TopologyIndex::PlaceKey(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr());
}

MacPortKey PortKey(const ConnectInfo &c)
{
    return TopologyIndex::PortKey(c.GetParentMacAddr(), c.GetPort());
}

// Parent and device, any port.
MacPlaceKey ParentDeviceKey(const ConnectInfo &c)
{
    return TopologyIndex::PlaceKey(c.GetParentMacAddr(), 0, c.GetMacAddr());
}

// The snapshot side of one pass, found by key instead of walked for every
// live entry. Entries are taken in list order (the first match first) and
// leave the list, in one sweep that keeps the order of the rest, when the
// pass ends.
template <class Key>
class SnapTaker
{
public:
    SnapTaker(QList<ConnectInfo> &snap, Key (*key)(const ConnectInfo &)) : m_snap(snap), m_key(key)
    {
        m_taken.resize(snap.size());
        m_next.assign(snap.size(), -1);
        m_heads.reserve(snap.size());
        // Each key's positions in list order, chained from its first: the
        // chains are built from the end, so each entry goes before the
        // chain of the entries after it.
        for (int i = snap.size() - 1; i >= 0; --i) {
            int &head = m_heads[key(snap.at(i))];
            m_next[i] = head - 1;
            head = i + 1;
        }
    }
    ~SnapTaker()
    {
        QList<ConnectInfo> rest;
        rest.reserve(m_snap.size());
        for (int i = 0; i < m_snap.size(); ++i) {
            if (!m_taken.at(i))
                rest.append(m_snap.at(i));
        }
        m_snap = rest;
    }
    SnapTaker(const SnapTaker &) = delete;
    SnapTaker &operator=(const SnapTaker &) = delete;

    // Takes every entry with the key of `c` (all of them with `all`, else the
    // first one); their positions, in list order.
    QList<int> Take(const ConnectInfo &c, bool all)
    {
        QList<int> out;
        auto it = m_heads.find(m_key(c));
        if (it == m_heads.end())
            return out;
        int &head = *it;   // the first position not taken yet, plus one; 0 when none is left
        while (head > 0 && (all || out.isEmpty())) {
            const int i = head - 1;
            head = m_next[i] + 1;
            m_taken[i] = true;
            out.append(i);
        }
        return out;
    }
    const ConnectInfo &At(int i) const { return m_snap.at(i); }

private:
    QList<ConnectInfo> &m_snap;
    Key (*m_key)(const ConnectInfo &);
    QHash<Key, int> m_heads;
    std::vector<int> m_next;
    std::vector<bool> m_taken;
};

// The passes that take live entries one by one: `decide` returns the status
// to give the entry and takes what it matched from the snapshot side, or
// returns -1 to leave the entry for a later pass. The entries left stay in
// order; they are gathered in one sweep, not erased one at a time, and only
// once the first entry is taken (a pass that takes none copies nothing).
template <class Decide>
void TakeLive(QList<ConnectInfo> &cnct, QList<CompareMatchInfo> &matches, ComparePass pass, Decide decide)
{
    QList<ConnectInfo> rest;
    bool taken = false;
    for (int i = 0; i < cnct.size(); ++i) {
        const ConnectInfo &c = cnct.at(i);
        const int status = decide(c);
        if (status < 0) {
            if (taken)
                rest.append(c);
            continue;
        }
        if (!taken) {
            taken = true;
            rest.reserve(cnct.size());
            for (int j = 0; j < i; ++j)
                rest.append(cnct.at(j));
        }
        Append(matches, pass, c, status);
    }
    if (taken)
        cnct = rest;
}

// Whether the entry was decided by the passes on its parent's own entries
// alone: what the passes from ComparePass::Unknown on decide depends on
// every parent's entries.
bool DecidedWithinParent(const CompareMatchInfo &m)
{
    return m.GetPass() < int(ComparePass::Unknown);
}

// The working lists after one pass (pass 0: before the first), for the dump.
struct CompareDumpStep
{
    int pass;
    QList<ConnectInfo> cnct;
    QList<ConnectInfo> snap;
    QList<CompareMatchInfo> matches;
};

// The lines of one comparison's dump, with the separator and the size line of
// every pass between the lists, as they would have come during the passes.
// `site` and the lines are those of the comparison, so the lines carry its
// prefix.
struct CompareDump
{
    const char *site = nullptr;
    int separatorLine = 0;
    int sizeLine = 0;
    QList<TermConnectInfo> terms;
    std::vector<CompareDumpStep> steps;
};

// Written after the mutexes are released: the lines are formatted here.
void WriteCompareDump(CNetworkManager &manager, const CompareDump &dump)
{
    const bool lines = QLoggingCategory::defaultCategory()->isDebugEnabled();
    if (lines)
        DebugWritef(dump.site, dump.separatorLine, "%s",
                    "===============================================================================================================");
    for (const CompareDumpStep &step : dump.steps) {
        if (step.pass > 0 && lines)
            DebugWritef(dump.site, dump.sizeLine, "[%d] Cnct:%d  Snap:%d  Match:%d", step.pass, int(step.cnct.size()),
                        int(step.snap.size()), int(step.matches.size()));
        manager.DebugDispCompareList(step.pass, dump.terms, step.cnct, step.snap, step.matches);
    }
}

CModelInfo *WindowModelInfo()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetModelInfo() : nullptr;
}

CSnapshot *WindowSnapshot()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetSnapshot() : nullptr;
}

} // namespace

CNetworkManager::CompareServices CNetworkManager::DefaultCompareServices()
{
    // Looked up at every call: the window creates the store and the snapshot
    // around the manager, tests may set them later.
    CompareServices s;
    s.getModelType = [](const QByteArray &mac) {
        CModelInfo *info = WindowModelInfo();
        return info ? int(info->GetModelType(mac)) : int(ModelTypeUnknown);
    };
    s.updateModelLabelInfoList = [](const QList<CompareMatchInfo> &matches) {
        if (CModelInfo *info = WindowModelInfo())
            info->UpdateModelLabelInfoList(matches);
    };
    s.updateModelCommentInfoList = [](const QList<CompareMatchInfo> &matches) {
        if (CSnapshot *snapshot = WindowSnapshot())
            snapshot->UpdateModelCommentInfoList(matches);
    };
    return s;
}

void CNetworkManager::SetCompareServices(const CompareServices &services)
{
    m_compare = services;
}

int CNetworkManager::UpdateNetworkCompareInfo(int mask, QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                              QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches)
{
    // The comparison consumes its snapshot copy; whether a snapshot exists is
    // decided by what came in.
    const bool hasSnapshot = !snapshot.isEmpty();
    if (mask & kNotifyNetworkState) {
        CompareNetworkInfo(connects, terms, snapshot, matches);
        mask |= ReportComparison(matches, hasSnapshot, UnreadParents());
    }
    return UpdatePortEventInfo(connects, terms) | mask;
}

int CNetworkManager::CompareMemberLists(int mask, QList<ConnectInfo> &snapshot)
{
    const bool hasSnapshot = !snapshot.isEmpty();
    if (mask & kNotifyNetworkState) {
        const QList<ConnectInfo> whole = snapshot;
        UnreadParents unread;
        if (hasSnapshot) {
            m_snapshotByParent.Sync(snapshot);
            unread = ParentsNotRead();
            if (unread.Any())
                snapshot = m_snapshotByParent.Without(unread);
        }
        QList<CompareMatchInfo> matches;
        CompareNetworkInfo(m_connectList, m_termList, snapshot, matches, unread);
        m_matchList.SetCompared(std::move(matches), whole, GetNetworkIFMacAddress());
        mask |= ReportComparison(m_matchList.Entries(), hasSnapshot, unread);
    }
    return UpdatePortEventInfo(m_connectList, m_termList) | mask;
}

int CNetworkManager::CompareMemberListsAgain()
{
    QList<ConnectInfo> snapshot = SnapshotConnections();
    return kNotifyNetworkState | CompareMemberLists(kNotifyNetworkState, snapshot);
}

int CNetworkManager::ReportComparison(const QList<CompareMatchInfo> &matches, bool hasSnapshot,
                                      const UnreadParents &unread)
{
    if (m_compare.updateModelLabelInfoList)
        m_compare.updateModelLabelInfoList(matches);
    if (m_compare.updateModelCommentInfoList)
        m_compare.updateModelCommentInfoList(matches);
    if (hasSnapshot)
        return UpdateNetworkEventInfo(matches, unread);
    return DeleteNetworkCautionInfoListSnapEvent(nullptr);
}

int CNetworkManager::UpdateNetworkInfoOfParent(const QByteArray &parent)
{
    QList<ConnectInfo> snapshot = SnapshotConnections();
    UnreadParents unread;
    if (!CompareParentAgain(parent, snapshot, unread))
        return kNotifyNetworkState | CompareMemberLists(kNotifyNetworkState, snapshot);
    // The events are made from the whole result, as after a whole
    // comparison: which differences are new is decided against all of them.
    return kNotifyNetworkState | ReportComparison(m_matchList.Entries(), !snapshot.isEmpty(), unread)
           | UpdatePortEventInfo(m_connectList, m_termList);
}

bool CNetworkManager::CompareParentAgain(const QByteArray &parent, const QList<ConnectInfo> &snapshot,
                                         UnreadParents &unread)
{
    const bool hasSnapshot = !snapshot.isEmpty();
    if (!m_matchList.IsComparedWith(snapshot, GetNetworkIFMacAddress()))
        return false;
    // Every entry of a parent is decided by the passes on that parent's own
    // entries, except the PC's place (the first of its places in the whole
    // list is the root) and what the port passes leave over: whether that
    // is a device the snapshot has elsewhere, or one that stands elsewhere
    // live, depends on every other parent. A parent with such an entry
    // before or after is compared whole.
    const QByteArray &pcMac = m_matchList.PcMac();
    auto local = [&pcMac](const CompareMatchInfo &m) { return DecidedWithinParent(m) && m.GetMacAddr() != pcMac; };
    // The result is in tree order: the parent's entries stand in one run.
    const QList<CompareMatchInfo> &kept = m_matchList.Entries();
    const auto first = std::lower_bound(
        kept.cbegin(), kept.cend(), parent,
        [](const CompareMatchInfo &m, const QByteArray &p) { return MacLess(m.GetParentMacAddr(), p); });
    const auto last = std::upper_bound(
        first, kept.cend(), parent,
        [](const QByteArray &p, const CompareMatchInfo &m) { return MacLess(p, m.GetParentMacAddr()); });
    if (!std::all_of(first, last, local))
        return false;
    const int from = int(first - kept.cbegin());
    const int count = int(last - first);

    QList<ConnectInfo> connects;
    for (const ConnectInfo &c : qAsConst(m_connectList)) {
        if (c.GetParentMacAddr() == parent)
            connects.append(c);
    }
    QList<TermConnectInfo> terms;
    for (const TermConnectInfo &t : qAsConst(m_termList)) {
        if (t.GetParentMacAddr() == parent)
            terms.append(t);
    }
    QList<CompareMatchInfo> group;
    if (hasSnapshot) {
        // Only the parent's own entries are compared here: what `unread`
        // says of the others does not matter.
        unread = ParentsNotRead();
        QList<ConnectInfo> snap = unread.NotCompared(parent) ? QList<ConnectInfo>() : m_snapshotByParent.Of(parent);
        CompareNetworkInfoWithSnapshot(connects, terms, snap, group, unread);
    } else {
        CompareNetworkInfoNoSnapshot(connects, terms, group);
    }
    if (!std::all_of(group.cbegin(), group.cend(), local))
        return false;
    std::stable_sort(group.begin(), group.end(), TreeOrder);
    m_matchList.ReplaceRun(from, count, group);
    return true;
}

UnreadParents CNetworkManager::ParentsNotRead()
{
    QSet<QByteArray> unread;
    for (const SlaveConnectInfo &s : qAsConst(m_slaveList)) {
        if (!s.IsTableKnown())
            unread.insert(s.GetMacAddr());
    }
    if (!m_silenceKnown) {
        m_topology.SyncSlaves(m_slaveList);
        for (const QByteArray &parent : m_snapshotByParent.Parents()) {
            if (m_topology.SlavePosition(parent) < 0)
                unread.insert(parent);
        }
    }
    return UnreadParents(std::move(unread));
}

int CNetworkManager::CompareNetworkInfo(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                        QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches,
                                        const UnreadParents &unread)
{
    matches.clear();
    if (snapshot.isEmpty() && !unread.Any())
        CompareNetworkInfoNoSnapshot(connects, terms, matches);
    else
        CompareNetworkInfoWithSnapshot(connects, terms, snapshot, matches, unread);
    std::stable_sort(matches.begin(), matches.end(), TreeOrder);
    return 0;
}

int CNetworkManager::CompareNetworkInfoNoSnapshot(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                                  QList<CompareMatchInfo> &matches)
{
    // No pass decides these; they keep ComparePass::None. The places already in
    // `matches` (which may come in filled) are kept in a set, so that a
    // terminal is not looked for in the whole list.
    QSet<MacPlaceKey> placed;
    placed.reserve(matches.size() + connects.size());
    for (const CompareMatchInfo &m : qAsConst(matches))
        placed.insert(TopologyIndex::PlaceKey(m.GetParentMacAddr(), m.GetPort(), m.GetMacAddr()));
    for (const ConnectInfo &c : qAsConst(connects)) {
        matches.append(CompareMatchInfo(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr(), COMPARE_OK));
        placed.insert(PlaceKey(c));
    }
    for (const TermConnectInfo &t : qAsConst(terms)) {
        if (t.GetRecognitionCnt() == 0)
            continue;
        const MacPlaceKey key = TopologyIndex::PlaceKey(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr());
        if (placed.contains(key))
            continue;
        placed.insert(key);
        matches.append(CompareMatchInfo(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr(), COMPARE_OK));
    }
    return 0;
}

int CNetworkManager::CompareNetworkInfoWithSnapshot(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                                    QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches,
                                                    const UnreadParents &unread)
{
    // The live entries of an unread parent are taken as they are (as the
    // wireless side of an access point is); its snapshot entries wait for
    // the read.
    QList<ConnectInfo> cnct = unread.Any() ? QList<ConnectInfo>() : connects;
    auto place = [&](const ConnectInfo &c) {
        if (unread.NotCompared(c.GetParentMacAddr()))
            Append(matches, ComparePass::Unread, c, COMPARE_OK);
        else
            cnct.append(c);
    };
    QSet<MacPlaceKey> connected;
    connected.reserve(connects.size());
    for (const ConnectInfo &c : qAsConst(connects)) {
        connected.insert(PlaceKey(c));
        if (unread.Any())
            place(c);   // with nothing unread, every one is in `cnct` already
    }
    for (const TermConnectInfo &t : qAsConst(terms)) {
        if (t.GetRecognitionCnt() == 0)
            continue;
        if (connected.contains(TopologyIndex::PlaceKey(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr())))
            continue;
        place(ConnectInfo(t.GetParentMacAddr(), t.GetPort(), t.GetMacAddr()));
    }
    QList<ConnectInfo> &snap = snapshot;

    // With the dumps on, copies of the working lists are taken after every
    // pass and written, with the separator and size lines between them, once
    // this thread holds none of the manager's mutexes (the caller holds the
    // topology mutexes). Otherwise only those few lines are written, at once.
    std::shared_ptr<CompareDump> dump;
    if (TESS_DUMP_ENABLED()) {
        dump = std::make_shared<CompareDump>();
        dump->site = Q_FUNC_INFO;
        dump->terms = DetachedCopy(terms);
        dump->separatorLine = __LINE__;
        dump->steps.push_back({0, DetachedCopy(cnct), DetachedCopy(snap), DetachedCopy(matches)});
    } else {
        TESS_DEBUG("===============================================================================================================");
    }

    // Each pass with the number its size line and dump carry (the last one,
    // which places what is left of both sides, is logged as RestLive).
    using Run = int (CNetworkManager::*)(QList<ConnectInfo> &, QList<ConnectInfo> &, QList<CompareMatchInfo> &);
    struct Pass
    {
        ComparePass number;
        Run run;
    };
    static const Pass passes[] = {
        {ComparePass::Root, &CNetworkManager::ComparePassRoot},
        {ComparePass::WirelessAp, &CNetworkManager::ComparePassWirelessAp},
        {ComparePass::Match, &CNetworkManager::ComparePassMatch},
        {ComparePass::PortUnmatch, &CNetworkManager::ComparePassPortUnmatch},
        {ComparePass::ModelUnmatch, &CNetworkManager::ComparePassModelUnmatch},
        {ComparePass::Unknown, &CNetworkManager::ComparePassUnknown},
        {ComparePass::Lack, &CNetworkManager::ComparePassLack},
        {ComparePass::RestLive, &CNetworkManager::ComparePassRest},
    };
    for (const Pass &pass : passes) {
        (this->*pass.run)(cnct, snap, matches);
        const int n = int(pass.number);
        if (dump) {
            dump->sizeLine = __LINE__;
            dump->steps.push_back({n, DetachedCopy(cnct), DetachedCopy(snap), DetachedCopy(matches)});
        } else {
            TESS_DEBUG("[%d] Cnct:%d  Snap:%d  Match:%d", n, int(cnct.size()), int(snap.size()), int(matches.size()));
        }
    }
    if (dump)
        COrderedMutex::AfterUnlock([this, dump] { WriteCompareDump(*this, *dump); });
    return 0;
}

int CNetworkManager::ComparePassRoot(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                     QList<CompareMatchInfo> &matches)
{
    Q_UNUSED(snap);
    const QByteArray pcMac = GetNetworkIFMacAddress();
    const int i = IndexOf(cnct, [&](const ConnectInfo &c) { return c.GetMacAddr() == pcMac; });
    if (i >= 0) {
        Append(matches, ComparePass::Root, cnct.at(i), COMPARE_OK);
        cnct.removeAt(i);
    }
    return 0;
}

int CNetworkManager::ComparePassWirelessAp(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                           QList<CompareMatchInfo> &matches)
{
    Q_UNUSED(snap);
    TakeLive(cnct, matches, ComparePass::WirelessAp, [&](const ConnectInfo &c) {
        const bool wireless = c.GetPort() == -1 && m_compare.getModelType
                              && m_compare.getModelType(c.GetParentMacAddr()) == ModelTypeWlap;
        return wireless ? COMPARE_OK : -1;
    });
    return 0;
}

int CNetworkManager::ComparePassMatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                      QList<CompareMatchInfo> &matches)
{
    SnapTaker<MacPlaceKey> taker(snap, PlaceKey);
    TakeLive(cnct, matches, ComparePass::Match,
             [&](const ConnectInfo &c) { return taker.Take(c, false).isEmpty() ? -1 : int(COMPARE_OK); });
    return 0;
}

int CNetworkManager::ComparePassPortUnmatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                            QList<CompareMatchInfo> &matches)
{
    SnapTaker<MacPlaceKey> taker(snap, ParentDeviceKey);
    TakeLive(cnct, matches, ComparePass::PortUnmatch,
             [&](const ConnectInfo &c) { return taker.Take(c, false).isEmpty() ? -1 : int(COMPARE_PORT_UNMATCH); });
    return 0;
}

int CNetworkManager::ComparePassModelUnmatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                             QList<CompareMatchInfo> &matches)
{
    SnapTaker<MacPortKey> taker(snap, PortKey);
    TakeLive(cnct, matches, ComparePass::ModelUnmatch, [&](const ConnectInfo &c) {
        const QList<int> taken = taker.Take(c, true);
        for (int i : taken)
            Append(matches, ComparePass::ModelUnmatch, taker.At(i), COMPARE_MODEL_UNMATCH);
        return taken.isEmpty() ? -1 : int(COMPARE_UNKNOW);
    });
    return 0;
}

int CNetworkManager::ComparePassUnknown(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                        QList<CompareMatchInfo> &matches)
{
    const QSet<QByteArray> expected = DeviceSet(snap);
    TakeLive(cnct, matches, ComparePass::Unknown,
             [&](const ConnectInfo &c) { return expected.contains(c.GetMacAddr()) ? -1 : int(COMPARE_UNKNOW); });
    return 0;
}

int CNetworkManager::ComparePassLack(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                     QList<CompareMatchInfo> &matches)
{
    const QSet<QByteArray> live = DeviceSet(cnct);
    QList<ConnectInfo> rest;
    rest.reserve(snap.size());
    for (const ConnectInfo &s : qAsConst(snap)) {
        if (live.contains(s.GetMacAddr()))
            rest.append(s);
        else
            Append(matches, ComparePass::Lack, s, COMPARE_LACK);
    }
    snap = rest;
    return 0;
}

int CNetworkManager::ComparePassRest(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap,
                                     QList<CompareMatchInfo> &matches)
{
    // What is left is a device that stands in both copies at different
    // places; the leftovers stay in the working copies for the log.
    for (const ConnectInfo &c : qAsConst(cnct))
        Append(matches, ComparePass::RestLive, c, COMPARE_UNKNOW);
    for (const ConnectInfo &s : qAsConst(snap))
        Append(matches, ComparePass::RestSnapshot, s, COMPARE_LACK);
    return 0;
}

QString CNetworkManager::CompareStatusName(int status)
{
    switch (status) {
    case COMPARE_OK:
        return QStringLiteral("OK");
    case COMPARE_PORT_UNMATCH:
        return QStringLiteral("PORT_UNMATCH");
    case COMPARE_MODEL_UNMATCH:
        return QStringLiteral("MODEL_UNMATCH");
    case COMPARE_UNKNOW:
        return QStringLiteral("UNKNOW");
    case COMPARE_LACK:
        return QStringLiteral("LACK");
    default:
        return QString::number(status);
    }
}

void CNetworkManager::DebugDispCompareList(int pass, const QList<TermConnectInfo> &terms,
                                           const QList<ConnectInfo> &cnct, const QList<ConnectInfo> &snap,
                                           const QList<CompareMatchInfo> &matches)
{
    // Formatting thousands of lines costs far more than the comparison
    // itself: with the dumps off nothing is built. The comparison hands its
    // copies in once the topology mutexes are released.
    if (!TESS_DUMP_ENABLED())
        return;

    TESS_DUMP("-- TermConnectList(%d) ----------------------------------------------------------------------", pass);
    if (terms.isEmpty())
        TESS_DUMP(" (none)");
    for (int i = 0; i < terms.size(); ++i) {
        const TermConnectInfo &t = terms.at(i);
        TESS_DUMP("[%d] Parent:%s  Port:%02d  MacAddr:%s", i, qUtf8Printable(MacBytesToText(t.GetParentMacAddr())),
                  t.GetPort(), qUtf8Printable(MacBytesToText(t.GetMacAddr())));
    }
    TESS_DUMP("-- ConnectList(%d) ----------------------------------------------------------------------", pass);
    if (cnct.isEmpty())
        TESS_DUMP(" (none)");
    for (int i = 0; i < cnct.size(); ++i) {
        const ConnectInfo &c = cnct.at(i);
        TESS_DUMP("[%d] Parent:%s  Port:%02d  MacAddr:%s", i, qUtf8Printable(MacBytesToText(c.GetParentMacAddr())),
                  c.GetPort(), qUtf8Printable(MacBytesToText(c.GetMacAddr())));
    }
    TESS_DUMP("-- SnapList(%d) -------------------------------------------------------------------------", pass);
    if (snap.isEmpty())
        TESS_DUMP(" (none)");
    for (int i = 0; i < snap.size(); ++i) {
        const ConnectInfo &c = snap.at(i);
        TESS_DUMP("[%d] Parent:%s  Port:%02d  MacAddr:%s", i, qUtf8Printable(MacBytesToText(c.GetParentMacAddr())),
                  c.GetPort(), qUtf8Printable(MacBytesToText(c.GetMacAddr())));
    }
    TESS_DUMP("-- MatchList(%d) ------------------------------------------------------------------------", pass);
    if (matches.isEmpty())
        TESS_DUMP(" (none)");
    for (int i = 0; i < matches.size(); ++i) {
        const CompareMatchInfo &m = matches.at(i);
        TESS_DUMP("[%d][%d] Parent:%s  Port:%02d  MacAddr:%s  StatusFlg:%s", i, m.GetPass(),
                  qUtf8Printable(MacBytesToText(m.GetParentMacAddr())), m.GetPort(),
                  qUtf8Printable(MacBytesToText(m.GetMacAddr())), qUtf8Printable(CompareStatusName(m.GetStatus())));
    }
}
