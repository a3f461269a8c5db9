/*
 * Keeps the discovered network as lists of switches, links, terminals and compared devices, and
 * updates them from search replies and loss checks. A reply enters through UpdateNetworkInfo,
 * which merges it under the four topology mutexes, compares the result with the snapshot and
 * starts the port and VLAN jobs once the mutexes are free. Updates return a mask of kNotify bits,
 * which SendNotifyRequest turns into window signals. Worker threads sit in four lists, each under
 * its own mutex, and are deleted once they have ended. Shutdown is EndAllThread, then
 * IsFinishAllThread until it gives true; the destructor deals with what is left.
 */
#include "CNetworkManager.h"

#include "CCautionRecheckThread.h"
#include "CoreServiceWiring.h"
#include "CModelInfo.h"
#include "CNetmngThreadController.h"
#include "CNetmngWorkerThread.h"
#include "CNetworkMonitorThread.h"
#include "CSnapshot.h"
#include "DebugLog.h"
#include "DetachedCopy.h"
#include "EModelNo.h"
#include "EventCode.h"
#include "IMainWindow.h"
#include "MacAddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <cstring>
#include <mutex>

namespace {

using Lock = std::lock_guard<COrderedMutex>;

// Cautions that go when the device whose MAC they carry goes.
bool IsLinkdownCautionCode(int code)
{
    // The row's lifetime decides, not a particular code: a code whose row says anything but
    // EventStays matches. A code without a row does not match, so its cautions stay listed.
    const EventCodeInfo *row = FindEventCode(code);
    return row && row->lifetime != EventStays;
}

QByteArray ReplyMac(const NetworkSearchReply &reply)
{
    return QByteArray(reinterpret_cast<const char *>(reply.mac), 6);
}

QByteArray ReplyPortMac(const NetworkSearchReply &reply, int port)
{
    // Ports count from 1 and the array from 0, so port 1 reads portMac[0]. The caller keeps port
    // between 1 and ReplyPortCount.
    return QByteArray(reinterpret_cast<const char *>(reply.portMac[port - 1]), 6);
}

QString ReplyText(const char *text, size_t size)
{
    // A name that fills its field to the last byte has no terminator; strnlen stops at size, so
    // the read stays within the field.
    return QString::fromLatin1(text, int(strnlen(text, size)));
}

// The count is taken as unsigned, so a negative one examines every entry.
int ReplyPortCount(const NetworkSearchReply &reply)
{
    // For example, a count of -1 becomes 4294967295, which is above the cap, and the result is
    // kMaxReplyPorts.
    const unsigned count = static_cast<unsigned>(reply.portCount);
    return count > unsigned(CNetworkManager::kMaxReplyPorts) ? CNetworkManager::kMaxReplyPorts : int(count);
}

bool IsNullMac(const QByteArray &mac)
{
    return IsMacNull(reinterpret_cast<const unsigned char *>(mac.constData()), mac.size());
}

template <class List, class Match>
bool FindFirst(List *list, typename List::iterator *it, Match match)
{
    // On failure the iterator is left at end(), so it must not be dereferenced unless the result
    // is true. It holds only until the list next changes. The list is taken as non-const, so
    // begin() first detaches it from any copy that shares its data.
    for (*it = list->begin(); *it != list->end(); ++*it) {
        if (match(**it))
            return true;
    }
    return false;
}

// A port of a search reply whose neighbour is known already: a line of the
// reply's port dump. The reply is handled under the topology mutexes; the
// line is formatted once this thread has released them.
void DumpKnownPort(const char *site, int line, const QByteArray &parent, int port, const QByteArray &mac)
{
    // Everything is captured by value, because the lambda runs after the reply loop has moved on
    // to other ports. The site is copied as a pointer only, so it has to be a string that lives
    // on, as Q_FUNC_INFO is.
    COrderedMutex::AfterUnlock([=] {
        DebugDumpf(site, line, "              [-] Parent:%s  Port:%02d  MacAddr:%s", MacChars(parent).c_str(), port,
                   MacChars(mac).c_str());
    });
}

} // namespace

// Holds the mutexes of the switch, link, terminal and match lists for one scope. They are taken in
// one fixed order, so two threads that want all four cannot each hold one the other waits for.
// Changes that span the lists need it: a reader let in between two steps could see links of a
// switch that is already gone.
class CNetworkManager::TopologyLock
{
public:
    explicit TopologyLock(CNetworkManager &m) : m_m(m)
    {
        m_m.m_slaveMutex.lock();
        m_m.m_connectMutex.lock();
        m_m.m_termMutex.lock();
        m_m.m_matchMutex.lock();
    }
    ~TopologyLock()
    {
        m_m.m_slaveMutex.unlock();
        m_m.m_connectMutex.unlock();
        m_m.m_termMutex.unlock();
        m_m.m_matchMutex.unlock();
    }
    // A copy would unlock the four mutexes a second time when it is destroyed.
    TopologyLock(const TopologyLock &) = delete;
    TopologyLock &operator=(const TopologyLock &) = delete;

private:
    CNetworkManager &m_m;
};

CNetworkManager::CNetworkManager()
    : m_model(DefaultModelServices())
{
    m_monitorThread = new CNetworkMonitorThread(this);
    m_recheckThread = new CCautionRecheckThread(this);
    m_threadController = new CNetmngThreadController(this);
    m_jobs = TerminalJobFactories();
    // Registration comes last: from here on other code can reach the manager, so its threads and
    // job factories have to be in place already.
    SetProgramEventSink(this);
    SetNetworkManagerLink(this);
}

CNetworkManager::~CNetworkManager()
{
    // A newer manager may have registered itself meanwhile; its registration stays.
    ClearProgramEventSink(this);
    if (GetNetworkManagerLink() == this)
        SetNetworkManagerLink(nullptr);

    // After an orderly shutdown nothing is left here. What is left gets one
    // guard line; one that still runs is stopped and waited for, and left
    // alone if it does not end in time, since deleting a running thread
    // would crash the program.
    QElapsedTimer clock;
    clock.start();
    // One budget for all threads together: each release gets what is left of it. If the monitor
    // takes 300 ms to end, the next thread may wait for kDestructorWaitMs less those 300 ms.
    const qint64 deadline = kDestructorWaitMs;
    // The monitor starts jobs and the reaper deletes them: both end before
    // the job lists are walked, and every job is asked to stop at once so
    // that they end side by side. The lists are taken under their mutexes,
    // in case one of the two did not end in time.
    StopRequestAllThreads();
    if (m_monitorThread)
        ReleaseThreadInDestructor(m_monitorThread, __LINE__, deadline - clock.elapsed());
    // Not started is the usual state; a pass still reading gets its guard line.
    if (m_recheckThread && m_recheckThread->IsEnded())
        delete m_recheckThread;
    else if (m_recheckThread)
        ReleaseThreadInDestructor(m_recheckThread, __LINE__, deadline - clock.elapsed());
    if (m_threadController)
        ReleaseThreadInDestructor(m_threadController, __LINE__, deadline - clock.elapsed());
    auto release = [&](QList<CNetmngWorkerThread *> &list, COrderedMutex &mutex, int line) {
        QList<CNetmngWorkerThread *> taken;
        {
            Lock lock(mutex);
            // The swap empties the member list, and the waiting below happens with the mutex free.
            // A thread that needs this mutex in order to finish would otherwise be held up by the
            // wait for it.
            taken.swap(list);
        }
        for (CNetmngWorkerThread *t : qAsConst(taken))
            ReleaseThreadInDestructor(t, line, deadline - clock.elapsed());
    };
    release(m_vlanThreadList, m_vlanThreadMutex, __LINE__);
    release(m_termThreadList, m_termThreadMutex, __LINE__);
    release(m_ipThreadList, m_ipThreadMutex, __LINE__);
    release(m_portThreadList, m_portThreadMutex, __LINE__);
}

void CNetworkManager::ReleaseThreadInDestructor(CNetmngWorkerThread *thread, int line, qint64 remainingMs)
{
    TESS_DEBUG("****** !!!!! [CNetworkManager] Destructor Memory leak Guard. Line:%d !!!!! *****", line);
    if (thread->isRunning()) {
        thread->StopRequest();
        // The remaining time is negative once the budget is spent. Cast to unsigned it would
        // become a very long wait, so it is raised to 0, which only asks whether the thread has
        // finished.
        thread->wait(static_cast<unsigned long>(qMax<qint64>(remainingMs, 0)));
    }
    if (!thread->IsEnded()) {
        TESS_DEBUG("****** !!!!! [CNetworkManager] Thread still running, left undeleted. Line:%d !!!!! *****", line);
        return;
    }
    delete thread;
}

void CNetworkManager::SetModelServices(const ModelServices &services)
{
    // Replaces the whole set, not single functions. The methods below test a function before they
    // call it, so one left empty is simply skipped.
    m_model = services;
}

void CNetworkManager::SetJobFactories(const JobFactories &factories)
{
    // Acts on jobs created from now on; threads already listed keep running as they are.
    m_jobs = factories;
}

CNetworkManager::ModelServices CNetworkManager::DefaultModelServices()
{
    // The store is looked up at every call: the window creates it before the
    // manager, tests may set it later. Without a store nothing is recorded.
    return StoreModelServices();
}

TopologyIndex *CNetworkManager::MemberIndex(TopologyLists on)
{
    // The index mirrors the member lists alone. For private lists the answer is null, and callers
    // fall back on walking the lists.
    if (on != TopologyLists::Members)
        return nullptr;
    // Sync reads all three lists, so the caller must hold their mutexes. It runs at each call,
    // which is why methods ask for the index again instead of handing it to one another.
    m_topology.Sync(m_slaveList, m_connectList, m_termList);
    return &m_topology;
}

QList<ConnectInfo> CNetworkManager::SnapshotConnections()
{
    CSnapshot *snapshot = IMainWindow::Ask(&IMainWindow::GetSnapshot, nullptr);
    // Without a snapshot the list is empty, and the comparison still runs, against nothing.
    return snapshot ? snapshot->GetSnapConnectInfoList() : QList<ConnectInfo>();
}

QByteArray CNetworkManager::SelectedMac()
{
    const auto window = IMainWindow::GetMainWindow();
    // Without a window this is an empty array, which equals no reply's six-byte MAC, so
    // UpdateConnectInfoSlave then starts no address job.
    return window ? window->GetSelectMACAddress() : QByteArray();
}

// ---- Read operations ----

int CNetworkManager::GetSlaveConnectInfoList(QList<SlaveConnectInfo> &list)
{
    Lock lock(m_slaveMutex);
    // Copied while the mutex is held, so the caller can walk its list afterwards while replies go
    // on changing the member.
    list = DetachedCopy(m_slaveList);
    return 0;
}

int CNetworkManager::GetConnectInfoList(QList<ConnectInfo> &list)
{
    Lock lock(m_connectMutex);
    list = DetachedCopy(m_connectList);
    return 0;
}

// Appends to the caller's list without clearing it, unlike the getters of whole lists, which
// replace it. The same goes for the overload for compared devices and for GetTermConnectInfo.
int CNetworkManager::GetConnectInfo(const QByteArray &parentMac, QList<ConnectInfo> &list)
{
    Lock lock(m_connectMutex);
    for (const ConnectInfo &c : qAsConst(m_connectList)) {
        if (c.GetParentMacAddr() == parentMac)
            list.append(c);
    }
    return 0;
}

int CNetworkManager::GetConnectInfo(const QByteArray &parentMac, QList<CompareMatchInfo> &list)
{
    Lock lock(m_matchMutex);
    for (const CompareMatchInfo &c : m_matchList.Entries()) {
        if (c.GetParentMacAddr() == parentMac)
            list.append(c);
    }
    return 0;
}

int CNetworkManager::GetTermConnectInfoList(QList<TermConnectInfo> &list)
{
    Lock lock(m_termMutex);
    list = DetachedCopy(m_termList);
    return 0;
}

int CNetworkManager::GetTermConnectInfo(const QByteArray &parentMac, QList<TermConnectInfo> &list)
{
    Lock lock(m_termMutex);
    for (const TermConnectInfo &t : qAsConst(m_termList)) {
        if (t.GetParentMacAddr() == parentMac)
            list.append(t);
    }
    return 0;
}

int CNetworkManager::GetCompareMatchInfoList(QList<CompareMatchInfo> &list)
{
    Lock lock(m_matchMutex);
    list = DetachedCopy(m_matchList.Entries());
    return 0;
}

// Gives the whole match list, but only if this computer's own adapter is among the compared
// devices. Otherwise the caller's list is left as it was passed in, not emptied.
int CNetworkManager::GetNetworkTreeInfo(QList<CompareMatchInfo> &list)
{
    // Asked before the mutex is taken, so that the match list is not blocked meanwhile.
    const QByteArray adapterMac = GetNetworkIFMacAddress();
    Lock lock(m_matchMutex);
    for (const CompareMatchInfo &c : m_matchList.Entries()) {
        if (c.GetMacAddr() == adapterMac) {
            list = DetachedCopy(m_matchList.Entries());
            break;
        }
    }
    return 0;
}

int CNetworkManager::GetNetowrkCautionInfo(QList<NetworkCautionInfo> &list)
{
    Lock lock(m_cautionMutex);
    list = DetachedCopy(m_cautionList);
    return 0;
}

int CNetworkManager::GetNetworkEventInfo(QList<NetworkEventInfo> &list)
{
    Lock lock(m_eventMutex);
    list = DetachedCopy(m_eventList);
    return 0;
}

// Gives 2 when the port has a send-limit caution, 1 when it has only a high-load one and 0 when it
// has neither. The order of the list does not matter: with the high one first the status becomes
// 1, the walk goes on, and the limit found later returns 2.
int CNetworkManager::GetQosSendPortStatus(const QByteArray &mac, int port)
{
    Lock lock(m_cautionMutex);
    int status = 0;
    for (const NetworkCautionInfo &c : qAsConst(m_cautionList)) {
        if (c.GetMacAddr() != mac || !c.IsExistPort(port))
            continue;
        if (c.GetKind() == EventQosSendLimit)
            return 2;
        if (c.GetKind() == EventQosSendHigh)
            status = 1;
    }
    return status;
}

// The buffer must hold kSearchSwitchBlockMacs times six bytes. The caller fills it beforehand,
// since a slot whose switch has a MAC of another length is counted but not written.
int CNetworkManager::GetNetworkSearchSwitchInfo(unsigned char *buffer, int &count)
{
    Lock lock(m_slaveMutex);
    count = 0;
    int written = 0;
    // The block has room for kSearchSwitchBlockMacs; switches beyond that
    // are not written.
    for (const SlaveConnectInfo &s : qAsConst(m_slaveList)) {
        if (written == kSearchSwitchBlockMacs)
            break;
        const QByteArray mac = s.GetMacAddr();
        if (mac.size() == 6)
            std::memcpy(buffer + written * 6, mac.constData(), 6);
        ++written;
    }
    // One more than the slots used: three switches give 4, and an empty list gives 1.
    count = written + 1;
    return 0;
}

int CNetworkManager::UpdateNetworkLoopStatus(const QByteArray &mac, int code, int port, int unused, bool loop)
{
    Q_UNUSED(unused);
    if (m_model.updateModelDataInfoLoopStatus)
        m_model.updateModelDataInfoLoopStatus(code, mac, port, loop);
    return 0;
}

// ---- Search replies and the connection tree ----

int CNetworkManager::UpdateNetworkInfo(const NetworkSearchReply *reply)
{
    // A null reply becomes an empty list, which the other overload takes as a request to compare
    // the member lists again without merging anything.
    QList<NetworkSearchReply> replies;
    if (reply)
        replies.append(*reply);
    return UpdateNetworkInfo(replies);
}

int CNetworkManager::UpdateNetworkInfo(const QList<NetworkSearchReply> &replies)
{
    int mask = 0;
    QList<QPair<QByteArray, int>> portJobs, vlanJobs;
    {
        // Held over the merge and the comparison, so that readers never get links from this pass
        // together with matches from the one before.
        TopologyLock lock(*this);
        if (replies.isEmpty()) {
            mask = CompareMemberListsAgain();
        } else {
            // All replies are merged before the one comparison below, so a batch of many replies
            // pays for it once.
            for (const NetworkSearchReply &reply : replies)
                mask |= AddConnectInfoSearchReply(reply, m_slaveList, m_connectList, m_termList,
                                                  TopologyLists::Members);
            QList<ConnectInfo> snapshot = SnapshotConnections();
            mask |= CompareMemberLists(mask, snapshot);
        }
        // Taken while the topology mutexes are still held, since another thread's replies append
        // to the same two lists. The swap also leaves them empty for the next pass.
        portJobs.swap(m_deferredPortJobs);
        vlanJobs.swap(m_deferredVlanJobs);
    }
    // Started with the topology mutexes released: starting a thread is slow
    // beside a reply's work, and the VLAN start asks the facade whether the
    // model has VLANs.
    for (const auto &job : qAsConst(portJobs))
        StartPortInfoUpdateThread(job.first, job.second);
    for (const auto &job : qAsConst(vlanJobs))
        StartVlanInfoUpdateThread(job.first, job.second);
    return mask;
}

// Does the same two steps, merge and compare, on lists the caller passes in, and takes no topology
// mutex itself. Without a reply the state bit is set as if the lists had changed, so it is part of
// the result too.
int CNetworkManager::UpdateNetworkInfoCore(QList<SlaveConnectInfo> &slaves, QList<ConnectInfo> &connects,
                                           QList<TermConnectInfo> &terms, QList<CompareMatchInfo> &matches,
                                           const NetworkSearchReply *reply)
{
    QList<ConnectInfo> snapshot = SnapshotConnections();
    const int mask1 = reply ? AddConnectInfoSearchReply(*reply, slaves, connects, terms) : kNotifyNetworkState;
    const int mask2 = UpdateNetworkCompareInfo(mask1, connects, terms, snapshot, matches);
    return mask1 | mask2;
}

int CNetworkManager::AddConnectInfoSearchReply(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                                               QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                               TopologyLists on)
{
    // The index holds positions and entries of the member lists. If other lists came in under
    // Members, its answers would be applied to the wrong list.
    Q_ASSERT(on != TopologyLists::Members
             || (&slaves == &m_slaveList && &connects == &m_connectList && &terms == &m_termList));
    // A reply without a sender says nothing about any device: no record, no
    // model name, no terminal thread for a null switch.
    if (IsMacNull(reply.mac, 6))
        return 0;
    // IsVrd1Model answers 0 for yes. The first reply from such a model sets the status to 0, and
    // the test in front then spares later replies the name look-up.
    if (m_vrd1SeriesStatus != 0 && IsVrd1Model(ReplyText(reply.modelName, sizeof reply.modelName)) == 0)
        m_vrd1SeriesStatus = 0;
    if (m_model.setModelDataInfoListReply)
        m_model.setModelDataInfoListReply(reply);
    const int mask = UpdateConnectInfoSlave(reply, slaves, connects, terms, on);
    // Takes m_termThreadMutex, on the member path with the topology mutexes held. The order is
    // therefore topology first; code that holds m_termThreadMutex must not ask for a topology
    // mutex.
    UpdateTermConnectUpdateThread(reply);
    return mask;
}

int CNetworkManager::UpdateConnectInfoSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                                            QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                            TopologyLists on)
{
    if (IsMacNull(reply.mac, 6))
        return 0;
    const QByteArray mac = ReplyMac(reply);
    TopologyIndex *index = MemberIndex(on);
    QList<SlaveConnectInfo>::iterator it;
    bool known;
    if (index) {
        // A negative position means the switch is not listed. The iterator is used only in the
        // known branch, because the append in the other one would invalidate it.
        const int position = index->SlavePosition(mac);
        known = position >= 0;
        it = known ? slaves.begin() + position : slaves.end();
    } else {
        known = SearchSlaveConnectInfo(mac, &slaves, &it);
    }
    // Taking the entry out ends the switch's time as a lost one: IsLostNeighbour no longer refuses
    // it, and its former places are handed to RestoreLostPlaces below. Private lists leave the
    // record alone.
    const QList<ConnectInfo> lostPlaces =
        on == TopologyLists::Members ? m_lostSwitches.take(mac) : QList<ConnectInfo>();
    int mask;
    if (known) {
        // Marks the switch as having answered since the last loss check, which clears the mark
        // again and sets the lost count to 0.
        it->SetSearchFlg(true);
        mask = UpdateConnectInfoKnownSlave(reply, slaves, connects, terms, on);
    } else {
        slaves.append(SlaveConnectInfo(mac, 0, true));
        const int kind = TerminalModelType(mac);
        if (kind != ModelTypeSwitch && kind != ModelTypeWlap)   // no address table to read
            slaves.last().SetTableKnown();
        // Told after the append, so that the position is that of the new last entry.
        if (index)
            index->SlaveAppended(mac, slaves.size() - 1);
        mask = UpdateConnectInfoAddSlave(reply, slaves, connects, terms, on);
    }
    mask |= RestoreLostPlaces(lostPlaces, connects, on);
    // Only the switch selected in the window gets an address job, and only when this reply changed
    // the network state.
    if ((mask & kNotifyNetworkState) && mac == SelectedMac())
        StartIpAddrUpdateThread(mac);
    return mask;
}

int CNetworkManager::RestoreLostPlaces(const QList<ConnectInfo> &places, QList<ConnectInfo> &connects,
                                       TopologyLists on)
{
    // Its parents named it all along; their next answers would bring the
    // places back a period later, and keep or drop them as they do any.
    int mask = 0;
    // Null for private lists as well as for an empty list of places, so both end here with nothing
    // changed.
    TopologyIndex *index = places.isEmpty() ? nullptr : MemberIndex(on);
    if (!index)
        return 0;
    for (const ConnectInfo &c : places) {
        // A link returns only if its parent is a listed switch at present; a parent that is lost
        // itself brings no link back. A link that is already there is not added twice, and since
        // the index learns of each append below, a place kept twice is caught too.
        if (index->SlavePosition(c.GetParentMacAddr()) < 0
            || index->HasConnect(c.GetParentMacAddr(), c.GetPort(), c.GetMacAddr()))
            continue;
        TESS_DEBUG("              [+] Parent:%s  Port:%02d  MacAddr:%s", MacChars(c.GetParentMacAddr()).c_str(),
                   c.GetPort(), MacChars(c.GetMacAddr()).c_str());
        connects.append(c);
        index->ConnectAdded(c);
        mask |= kNotifyNetworkState;
        StartPortJob(on, c.GetParentMacAddr(), c.GetPort());
    }
    return mask;
}

int CNetworkManager::UpdateConnectInfoAddSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &,
                                               QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                               TopologyLists on)
{
    const QByteArray parent = ReplyMac(reply);
    const int ports = ReplyPortCount(reply);
    TopologyIndex *index = MemberIndex(on);
    for (int port = 1; port <= ports; ++port) {
        const QByteArray neighbour = ReplyPortMac(reply, port);
        // A null MAC means that nothing was reported on the port. A lost switch that its
        // neighbours still name stays out until it answers itself.
        if (IsNullMac(neighbour) || IsLostNeighbour(on, neighbour))
            continue;
        connects.append(ConnectInfo(parent, port, neighbour));
        if (index)
            index->ConnectAdded(connects.last());
        if (m_model.setModelDataInfoListConnect)
            m_model.setModelDataInfoListConnect(parent, port, neighbour);
        TESS_DEBUG("Model Find(New)!!! Parent:%s  Port:%02d  MacAddr:%s", MacChars(parent).c_str(),
                   port, MacChars(neighbour).c_str());
        // The port now leads to another switch, so the terminals recorded on it go.
        DeleteTermConnectInfoPort(terms, parent, port, on);
        StartPortJob(on, parent, port);
    }
    // Without a model store the port count handed to the VLAN job is 0.
    const int portCount = m_model.getModelDataInfoPortCnt ? m_model.getModelDataInfoPortCnt(parent) : 0;
    // On the member lists the caller holds the topology mutexes; the job
    // starts once UpdateNetworkInfo has released them.
    if (on == TopologyLists::Members)
        m_deferredVlanJobs.append({parent, portCount});
    else
        StartVlanInfoUpdateThread(parent, portCount);
    // Set even if no port had a neighbour, since the switch itself is new in the list.
    return kNotifyNetworkState;
}

bool CNetworkManager::IsLostNeighbour(TopologyLists on, const QByteArray &mac) const
{
    // Parents can go on naming a switch after it was dropped; accepting their word would put its
    // links back at once. The test for an empty record comes before the look-up because this is
    // asked for port after port.
    return on == TopologyLists::Members && !m_lostSwitches.isEmpty() && m_lostSwitches.contains(mac);
}

void CNetworkManager::StartPortJob(TopologyLists on, const QByteArray &mac, int port)
{
    // On the member lists the caller holds the topology mutexes; the job
    // starts once UpdateNetworkInfo has released them.
    if (on == TopologyLists::Members)
        m_deferredPortJobs.append({mac, port});
    else
        StartPortInfoUpdateThread(mac, port);
}

// Goes through the ports of a switch that is listed already. A null neighbour removes the port's
// first link, a neighbour already recorded changes no link, and another one is added as a link. A
// port that has a neighbour also loses its terminals. The mask stays 0 when the reply only repeats
// what is known, so the usual reply reports no change.
int CNetworkManager::UpdateConnectInfoKnownSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &,
                                                 QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                                 TopologyLists on)
{
    const QByteArray parent = ReplyMac(reply);
    const int ports = ReplyPortCount(reply);
    TopologyIndex *index = MemberIndex(on);
    // Everything known on this switch's ports, found once for the reply and
    // again after each change of the index (which may move or drop it).
    static const TopologyIndex::Ports kNothing;
    const MacKey parentKey(parent);
    // Null means there is no index and the lists must be walked. The empty kNothing means there is
    // one and it knows nothing on this switch, so the walks can be skipped.
    const TopologyIndex::Ports *known = nullptr;
    auto lookUp = [&] {
        if (index) {
            known = index->PortsOf(parentKey);
            if (!known)
                known = &kNothing;
        }
    };
    lookUp();
    int mask = 0;
    for (int port = 1; port <= ports; ++port) {
        const unsigned char *raw = reply.portMac[port - 1];
        QList<ConnectInfo>::iterator it;
        if (IsMacNull(raw, 6)) {
            // The index says whether there is one; the walk finds the first.
            if ((!known || known->HasConnect(port)) && SearchConnectInfo(parent, port, &connects, &it)) {
                if (m_model.delModelPortInfo)
                    m_model.delModelPortInfo(parent, port, false);
                TESS_DEBUG("Model Lost!!! Parent:%s  Port:%02d  MacAddr:%s",
                           MacChars(it->GetParentMacAddr()).c_str(), it->GetPort(),
                           MacChars(it->GetMacAddr()).c_str());
                // The index is told before the erase, because the entry the iterator points to is
                // gone afterwards.
                if (index)
                    index->ConnectRemoved(*it);
                connects.erase(it);
                lookUp();
                mask |= kNotifyNetworkState;
            }
            continue;
        }
        // The index is in step with the lists: a port without terminals
        // needs no walk of them.
        if (!known || known->HasTerm(port)) {
            mask |= DeleteTermConnectInfoPort(terms, parent, port, on);
            lookUp();
        }
        // The usual answer repeats what is known: asked without a copy of
        // the neighbour's MAC.
        if (known && known->HasConnect(port, MacKey(raw))) {
            if (TESS_DUMP_ENABLED())
                DumpKnownPort(Q_FUNC_INFO, __LINE__, parent, port, QByteArray(reinterpret_cast<const char *>(raw), 6));
            continue;
        }
        const QByteArray neighbour = ReplyPortMac(reply, port);
        // Only private lists need this walk; with an index, the question above has already given
        // the answer.
        if (!index && SearchConnectInfo(parent, port, neighbour, &connects, &it)) {
            if (TESS_DUMP_ENABLED())
                DumpKnownPort(Q_FUNC_INFO, __LINE__, parent, port, neighbour);
            continue;
        }
        if (IsLostNeighbour(on, neighbour))
            continue;
        TESS_DEBUG("              [+] Parent:%s  Port:%02d  MacAddr:%s", MacChars(parent).c_str(), port,
                   MacChars(neighbour).c_str());
        connects.append(ConnectInfo(parent, port, neighbour));
        // Index and list change together here, and the look-up below fetches the ports afresh,
        // because the pointer held so far may no longer be valid.
        if (index)
            index->ConnectAdded(connects.last());
        lookUp();
        mask |= kNotifyNetworkState;
        TESS_DEBUG("Model Find(New)!!! Parent:%s  Port:%02d  MacAddr:%s", MacChars(parent).c_str(),
                   port, MacChars(neighbour).c_str());
        StartPortJob(on, parent, port);
    }
    return mask;
}

int CNetworkManager::DeleteTermConnectInfoPort(QList<TermConnectInfo> &terms, const QByteArray &parentMac, int port,
                                               TopologyLists on)
{
    int mask = 0;
    TopologyIndex *index = MemberIndex(on);
    // Most ports have no terminal: the index spares the walk of every
    // terminal of the network for each port of each reply.
    if (index && !index->HasTerm(parentMac, port))
        return 0;
    // The MACs are gathered first and released after the walk. A device with several interfaces on
    // this port is then judged with all of them out, and no iterator of the walk is in use any
    // more.
    QList<QByteArray> lost;
    for (auto it = terms.begin(); it != terms.end();) {
        if (it->GetParentMacAddr() != parentMac || it->GetPort() != port) {
            ++it;
            continue;
        }
        if (index)
            index->TermRemoved(*it);
        TESS_DEBUG("Model Lost(Term)!!!  Parent:%s  Port:%02d  MacAddr:%s",
                   MacChars(parentMac).c_str(), port, MacChars(it->GetMacAddr()).c_str());
        lost.append(it->GetMacAddr());
        it = terms.erase(it);
    }
    // On the member lists a terminal leaves as in the reconciliation: the
    // last interface of a Dante device takes the interfaces kept for it
    // along. Private lists (the snapshot save's) keep nobody.
    for (const QByteArray &mac : qAsConst(lost))
        mask |= index ? ReleaseLostTerminal(mac, false) : DeleteCautionEventTermLinkdown(mac);
    return mask;
}

int CNetworkManager::IsVrd1Model(const QString &modelName)
{
    // The answer is 0 for the two VRD1 models and -1 for others, so it must be compared with 0 and
    // not used as a truth value.
    const int no = ModelNoOfModelName(modelName);
    return (no == ModelNoVRD1_8 || no == ModelNoVRD1_16) ? 0 : -1;
}

// ---- Lost switches ----

int CNetworkManager::DeleteConnectInfoListLostCntOver()
{
    // Each call is one loss check. A switch that answered since the last one starts again at 0; a
    // silent one counts up and is removed when it reaches the limit. With a limit of 3 the counts
    // 1 and 2 keep it, and the third silent check in a row removes it.
    const int limit = IMainWindow::Ask(&IMainWindow::GetMoniNumTimeLossDetectSlave, 3);
    int mask = 0;

    TopologyLock lock(*this);
    // With no switch listed the state bit is set at each check, whether or not anything changed.
    if (m_slaveList.isEmpty())
        mask = kNotifyNetworkState;
    for (auto s = m_slaveList.begin(); s != m_slaveList.end();) {
        if (s->GetSearchFlg()) {
            s->SetSearchFlg(false);
            s->SetLostCnt(0);
            ++s;
            continue;
        }
        s->SetLostCnt(s->GetLostCnt() + 1);
        if (s->GetLostCnt() < limit) {
            ++s;
            continue;
        }
        mask |= kNotifyNetworkState;
        const QByteArray mac = s->GetMacAddr();
        const QString macText = MacBytesToText(mac);
        {
            // Stopped, not deleted: the thread controller deletes it once it
            // has ended, unless the switch answered again in between and its
            // search reply started it anew.
            Lock threads(m_termThreadMutex);
            if (CNetmngWorkerThread *t = FindTermThread(mac))
                t->StopRequest();
        }
        // A stopped terminal thread is something to reap, so the controller is woken. The thread
        // mutex has been released by then.
        WakeThreadController();
        // Indexing creates the entry even if no link to the switch follows. The key alone marks it
        // as lost for IsLostNeighbour; the links found below are added to it for
        // RestoreLostPlaces.
        QList<ConnectInfo> &places = m_lostSwitches[mac];
        QList<QByteArray> lostTerms;
        for (auto t = m_termList.begin(); t != m_termList.end();) {
            if (t->GetParentMacAddr() != mac) {
                ++t;
                continue;
            }
            TESS_DEBUG("Term Lost!!! Parent:%s  Port:%02d  MacAddr:%s", qUtf8Printable(macText), t->GetPort(),
                       MacChars(t->GetMacAddr()).c_str());
            if (m_model.delModelPortInfo)
                m_model.delModelPortInfo(mac, t->GetPort(), false);
            lostTerms.append(t->GetMacAddr());
            t = m_termList.erase(t);
        }
        // Once all of the switch's terminals are out: a Dante device with
        // interfaces on this switch and another one is judged as a whole.
        for (const QByteArray &term : qAsConst(lostTerms))
            mask |= ReleaseLostTerminal(term);
        mask |= DeleteCautionEventTermLinkdown(mac);
        // First the links in which the switch is the parent. They are not kept, since its own next
        // reply lists its ports again.
        for (auto c = m_connectList.begin(); c != m_connectList.end();) {
            if (c->GetParentMacAddr() != mac) {
                ++c;
                continue;
            }
            if (m_model.delModelPortInfo)
                m_model.delModelPortInfo(c->GetParentMacAddr(), c->GetPort(), false);
            TESS_DEBUG("Model Lost!!! Parent:%s  Port:%02d  MacAddr:%s", qUtf8Printable(macText), c->GetPort(),
                       MacChars(c->GetMacAddr()).c_str());
            c = m_connectList.erase(c);
        }
        // Then the links in which another switch names it as neighbour. These are remembered, so
        // that they can return as soon as it answers.
        for (auto c = m_connectList.begin(); c != m_connectList.end();) {
            if (c->GetMacAddr() != mac) {
                ++c;
                continue;
            }
            if (m_model.delModelPortInfo)
                m_model.delModelPortInfo(c->GetParentMacAddr(), c->GetPort(), false);
            TESS_DEBUG("Slave Lost!!! Parent:%s  Port:%02d  MacAddr:%s",
                       MacChars(c->GetParentMacAddr()).c_str(), c->GetPort(), qUtf8Printable(macText));
            places.append(*c);
            c = m_connectList.erase(c);
        }
        s = m_slaveList.erase(s);
        // The lists were changed above without telling the index of each link, so it is
        // invalidated as a whole before anything asks it again.
        m_topology.InvalidateAll();
    }
    // A switch of the snapshot that has not answered for as long as a
    // silent one takes to be lost is missing from now on: its devices are
    // compared.
    if (!m_silenceKnown && ++m_lossChecksSinceStart >= limit) {
        // With a limit of 3 this happens in the third check since the start. It is reported once
        // and then holds until an adapter change resets the flag and the count.
        m_silenceKnown = true;
        mask |= kNotifyNetworkState;
    }
    QList<ConnectInfo> snapshot = SnapshotConnections();
    mask |= CompareMemberLists(mask, snapshot);
    return mask;
}

int CNetworkManager::ClearConnectInfoListLostCnt()
{
    Lock lock(m_slaveMutex);
    // Only the counts go back to 0. The answered marks stay, so the next check still knows who
    // replied since the last one.
    for (SlaveConnectInfo &s : m_slaveList)
        s.SetLostCnt(0);
    return 0;
}

// ---- Terminals ----

int CNetworkManager::UpdateTermConnectUpdateThread(const NetworkSearchReply &reply)
{
    const QByteArray mac = ReplyMac(reply);
    // Held from the look-up to the append, so that two replies of one switch cannot both find no
    // thread and start two.
    Lock lock(m_termThreadMutex);
    if (CNetmngWorkerThread *known = FindTermThread(mac)) {
        // Ended after a loss check or an adapter change: runs again.
        if (!known->isRunning())
            known->Start();
        return 0;
    }
    // The terminal thread class plugs in through the factory.
    if (!m_jobs.termConnect)
        return 0;
    if (CNetmngWorkerThread *thread = m_jobs.termConnect(this, reply)) {
        // Started before it is listed, both under the mutex. HasThreadsToReap takes a listed
        // thread that is not running as one to reap, so a new one must not be seen before its
        // start.
        thread->start(QThread::InheritPriority);
        AppendTermThread(thread);
    }
    return 0;
}

CNetmngWorkerThread *CNetworkManager::FindTermThread(const QByteArray &mac)
{
    // Threads are deleted from the list without telling the index; the differing size shows it,
    // and the index is built again.
    if (m_termThreadIndexSize != m_termThreadList.size()) {
        m_termThreadIndex.clear();
        // Walked from the back, because insert replaces an earlier value: with two threads of one
        // MAC the first in the list remains, as a walk from the front would find it.
        for (int i = m_termThreadList.size() - 1; i >= 0; --i)
            m_termThreadIndex.insert(m_termThreadList.at(i)->GetMacAddr(), m_termThreadList.at(i));
        m_termThreadIndexSize = m_termThreadList.size();
    }
    return m_termThreadIndex.value(mac, nullptr);
}

void CNetworkManager::AppendTermThread(CNetmngWorkerThread *thread)
{
    // Asked before the append, since sizes alone can mislead afterwards. With five threads indexed
    // and one reaped, the list has four; appending one makes five again, equal to the index that
    // still holds the deleted thread. The -1 below matches no list size and forces the rebuild.
    const bool inStep = m_termThreadIndexSize == m_termThreadList.size();
    m_termThreadList.append(thread);
    if (!inStep) {
        m_termThreadIndexSize = -1;   // rebuilt at the next look-up
        return;
    }
    // An earlier thread of the same MAC keeps its place, so that this agrees with what a rebuild
    // in FindTermThread gives.
    if (!m_termThreadIndex.contains(thread->GetMacAddr()))
        m_termThreadIndex.insert(thread->GetMacAddr(), thread);
    m_termThreadIndexSize = m_termThreadList.size();
}

int CNetworkManager::DeleteCautionEventTermLinkdown(const QByteArray &mac)
{
    // Loss checks and replies come here with the topology mutexes held, so this mutex follows them
    // in the order. Code that holds it must not ask for a topology mutex.
    Lock lock(m_cautionMutex);
    int mask = 0;
    for (auto it = m_cautionList.begin(); it != m_cautionList.end();) {
        if (IsLinkdownCautionCode(it->GetKind()) && it->GetMacAddr() == mac) {
            it = m_cautionList.erase(it);
            mask = kNotifyCautionList;
        } else {
            ++it;
        }
    }
    return mask;
}

// ---- Events and cautions ----

// UpdateEventInfo, the re-check and DeleteEventInfo: CNetworkManagerEvent.cpp,
// CNetworkManagerRecheck.cpp and CNetworkManagerCaution.cpp.

bool CNetworkManager::FindCompareMatch(const QByteArray &mac, QByteArray &parentMac, int &port)
{
    Lock lock(m_matchMutex);
    const CompareMatchInfo *found = m_matchList.FindDevice(mac);
    if (!found)
        return false;
    // Copied out while the mutex is held, because the match found belongs to the list. If the
    // device is not there, parentMac and port keep the caller's values.
    parentMac = found->GetParentMacAddr();
    port = found->GetPort();
    return true;
}

// ---- Threads ----

int CNetworkManager::StartAllThread()
{
    if (m_monitorThread)
        m_monitorThread->UpdateRequest();
    if (m_threadController)
        m_threadController->StartThread();
    return 0;
}

int CNetworkManager::EndAllThread()
{
    // Set before the stop requests, so that StartIpAddrUpdateThread turns new jobs away from here
    // on.
    m_closing = true;
    StopRequestAllThreads();
    return 0;
}

// Only asks the threads to stop. Waiting for them and deleting them is left to IsFinishAllThread
// or the destructor.
void CNetworkManager::StopRequestAllThreads()
{
    if (m_monitorThread)
        m_monitorThread->StopRequest();
    if (m_recheckThread)
        m_recheckThread->StopRequest();
    if (m_threadController)
        m_threadController->StopRequest();
    StopRequestVlanInfoUpdateThread();
    StopRequestTermConnectUpdateThread();
    StopRequestIpAddrUpdateThread();
    StopRequestPortInfoUpdateThread();
}

// Meant to be called again and again during shutdown: it does not wait, but deletes what has ended
// and tells whether everything has. Each group sets its bit, and 0x3F means all six are done. A
// logged 0x3B lacks 0x4, so a terminal thread is still running. One unfinished group does not end
// the call, so the others are still asked to stop and cleaned up.
bool CNetworkManager::IsFinishAllThread()
{
    int bits = 0;
    if (m_monitorThread && m_monitorThread->IsEnded()) {
        delete m_monitorThread;
        m_monitorThread = nullptr;
    }
    // The re-check thread counts with the monitor that starts it.
    if (!m_monitorThread && m_recheckThread && m_recheckThread->IsEnded()) {
        delete m_recheckThread;
        m_recheckThread = nullptr;
    }
    if (!m_monitorThread && !m_recheckThread)
        bits |= 0x1;
    if (IsFinishVlanInfoUpdateThread())
        bits |= 0x2;
    if (IsFinishTermConnectUpdateThread())
        bits |= 0x4;
    if (m_threadController && m_threadController->IsEnded()) {
        // WakeThreadController takes the same mutex, so a worker finds either a live controller or
        // null, never one that is being deleted.
        std::lock_guard<std::mutex> lock(m_controllerWakeMutex);
        delete m_threadController;
        m_threadController = nullptr;
    }
    if (!m_threadController)
        bits |= 0x8;
    if (IsFinishIpAddrUpdateThread())
        bits |= 0x10;
    if (IsFinishPortInfoUpdateThread())
        bits |= 0x20;
    if (bits == 0x3F)
        return true;
    TESS_DEBUG("[CNetworkManager] Thread End Flg : 0x%08X", bits);
    return false;
}

// The caller holds the mutex of the list. A thread still running is asked to stop again, which
// also reaches one that was listed after the first round of requests. An empty list counts as
// finished.
bool CNetworkManager::IsFinishThreadList(QList<CNetmngWorkerThread *> &list)
{
    bool allEnded = true;
    for (auto it = list.begin(); it != list.end();) {
        if (!(*it)->IsEnded()) {
            (*it)->StopRequest();
            allEnded = false;
            ++it;
        } else {
            delete *it;
            it = list.erase(it);
        }
    }
    return allEnded;
}

void CNetworkManager::StopThreadList(QList<CNetmngWorkerThread *> &list)
{
    for (CNetmngWorkerThread *t : qAsConst(list))
        t->StopRequest();
}

// Despite the name, no running thread is stopped: only those that have ended are deleted and taken
// out. The job keys are not touched here; StartKeyedJob notices the shorter list and counts them
// anew.
void CNetworkManager::TerminateThreadList(QList<CNetmngWorkerThread *> &list)
{
    for (auto it = list.begin(); it != list.end();) {
        if (!(*it)->IsEnded()) {
            ++it;
        } else {
            delete *it;
            it = list.erase(it);
        }
    }
}

bool CNetworkManager::IsFinishVlanInfoUpdateThread()
{
    Lock lock(m_vlanThreadMutex);
    return IsFinishThreadList(m_vlanThreadList);
}

bool CNetworkManager::IsFinishTermConnectUpdateThread()
{
    Lock lock(m_termThreadMutex);
    return IsFinishThreadList(m_termThreadList);
}

bool CNetworkManager::IsFinishIpAddrUpdateThread()
{
    Lock lock(m_ipThreadMutex);
    return IsFinishThreadList(m_ipThreadList);
}

bool CNetworkManager::IsFinishPortInfoUpdateThread()
{
    Lock lock(m_portThreadMutex);
    return IsFinishThreadList(m_portThreadList);
}

int CNetworkManager::StopRequestVlanInfoUpdateThread()
{
    Lock lock(m_vlanThreadMutex);
    StopThreadList(m_vlanThreadList);
    return 0;
}

int CNetworkManager::StopRequestTermConnectUpdateThread()
{
    {
        Lock lock(m_termThreadMutex);
        StopThreadList(m_termThreadList);
    }
    // HasThreadsToReap counts a running terminal thread only once it was asked to stop, so the
    // requests above have just given the controller work.
    WakeThreadController();
    return 0;
}

int CNetworkManager::StopRequestIpAddrUpdateThread()
{
    Lock lock(m_ipThreadMutex);
    StopThreadList(m_ipThreadList);
    return 0;
}

int CNetworkManager::StopRequestPortInfoUpdateThread()
{
    Lock lock(m_portThreadMutex);
    StopThreadList(m_portThreadList);
    return 0;
}

int CNetworkManager::TerminateVlanInfoUpdateThread()
{
    Lock lock(m_vlanThreadMutex);
    TerminateThreadList(m_vlanThreadList);
    return 0;
}

int CNetworkManager::TerminateIpAddrUpdateThread()
{
    Lock lock(m_ipThreadMutex);
    TerminateThreadList(m_ipThreadList);
    return 0;
}

int CNetworkManager::TerminatePortInfoUpdateThread()
{
    Lock lock(m_portThreadMutex);
    TerminateThreadList(m_portThreadList);
    return 0;
}

// Starts at most one job for each key in a list. The mutex is held from the check to the append,
// so two callers cannot both find the key free. The factory runs under it as well and must not
// take it again. The result is 0 whether a job was started, was listed already or could not be
// created.
int CNetworkManager::StartKeyedJob(QList<CNetmngWorkerThread *> &list, COrderedMutex &mutex, const QByteArray &mac,
                                   int port, bool byPort, const std::function<CNetmngWorkerThread *()> &create)
{
    Lock lock(mutex);
    // A job still listed, running or ended but not yet reaped, keeps its key.
    auto keyOf = [byPort](const QByteArray &m, int p) {
        // With byPort the bytes of the port follow the MAC: six bytes and a four-byte int make a
        // key of ten, so ports 3 and 4 of one switch can each have a job. Otherwise the MAC is the
        // whole key and the port is ignored.
        QByteArray key = m;
        if (byPort)
            key.append(reinterpret_cast<const char *>(&p), int(sizeof p));
        return key;
    };
    JobKeys &keys = KeysOf(list);
    // Reaping shortens the list without touching the keys. The size shows it, and the keys are
    // counted afresh; otherwise a finished job would go on blocking its key.
    if (keys.size != list.size()) {
        keys.keys.clear();
        for (CNetmngWorkerThread *t : qAsConst(list))
            ++keys.keys[keyOf(t->GetMacAddr(), t->GetPort())];
        keys.size = list.size();
    }
    const QByteArray key = keyOf(mac, port);
    if (keys.keys.contains(key))
        return 0;
    if (!create)
        return 0;
    if (CNetmngWorkerThread *thread = create()) {
        thread->start(QThread::InheritPriority);
        list.append(thread);
        // Key and size are updated with the append, so the next call needs no rebuild unless jobs
        // were reaped in between.
        ++keys.keys[key];
        keys.size = list.size();
        // The wake mutex is taken here inside the list mutex. Code that holds the wake mutex must
        // therefore not ask for a list mutex.
        WakeThreadController();
    }
    return 0;
}

// Compares addresses, not contents, so the member list itself has to be passed. A copy, like any
// list other than the first two, would get the keys of the port jobs.
CNetworkManager::JobKeys &CNetworkManager::KeysOf(const QList<CNetmngWorkerThread *> &list)
{
    if (&list == &m_vlanThreadList)
        return m_vlanJobKeys;
    if (&list == &m_ipThreadList)
        return m_ipJobKeys;
    return m_portJobKeys;
}

void CNetworkManager::WakeThreadController()
{
    // A job may still be listed by a worker while the shutdown poll deletes
    // the ended controller.
    std::lock_guard<std::mutex> lock(m_controllerWakeMutex);
    if (m_threadController)
        m_threadController->Wake();
}

// A listed VLAN, address or port job is enough for a yes, running or not. Terminal threads stay
// listed while their switch is served, so they count only when stopped or asked to stop. The
// mutexes are taken one after another, never two at once.
bool CNetworkManager::HasThreadsToReap()
{
    {
        Lock lock(m_vlanThreadMutex);
        if (!m_vlanThreadList.isEmpty())
            return true;
    }
    {
        Lock lock(m_termThreadMutex);
        for (CNetmngWorkerThread *t : qAsConst(m_termThreadList)) {
            if (!t->isRunning() || t->IsStopRequested())
                return true;
        }
    }
    {
        Lock lock(m_ipThreadMutex);
        if (!m_ipThreadList.isEmpty())
            return true;
    }
    Lock lock(m_portThreadMutex);
    return !m_portThreadList.isEmpty();
}

int CNetworkManager::StartIpAddrUpdateThread(const QByteArray &mac)
{
    // The -1 is given only during shutdown. A job that is already listed for this MAC gives 0,
    // like one newly started.
    if (m_closing)
        return -1;
    // Stays empty when there is no factory, and StartKeyedJob then starts nothing.
    std::function<CNetmngWorkerThread *()> create;
    if (m_jobs.ipAddr)
        create = [this, &mac] { return m_jobs.ipAddr(this, mac); };
    // The function holds mac by reference. That works because StartKeyedJob calls it, if at all,
    // before returning and does not keep it.
    return StartKeyedJob(m_ipThreadList, m_ipThreadMutex, mac, 0, false, create);
}

// StartVlanInfoUpdateThread and StartPortInfoUpdateThread: CNetworkManagerJobs.cpp.

int CNetworkManager::NotifyNetworkMonitorRestart()
{
    // The pointer is null once IsFinishAllThread has deleted the monitor, so a late request does
    // nothing.
    if (m_monitorThread)
        m_monitorThread->UpdateRequest();
    return 0;
}

int CNetworkManager::NotifyLostDetectCountChange()
{
    // Counts gathered under the old limit start over. A switch at 2 of 5 would otherwise be lost
    // at its next silent check when the limit drops to 3, instead of after three.
    return ClearConnectInfoListLostCnt();
}

int CNetworkManager::NotifyNetworkIFChange()
{
    // The terminal threads stop first, so that none of them reconciles the
    // old adapter's terminals into the emptied lists afterwards.
    StopRequestTermConnectUpdateThread();
    StopRequestVlanInfoUpdateThread();
    {
        // All lists are emptied under one lock, so no reader finds, for instance, links without
        // their switches. The lost switches go too, as they belonged to the old adapter's network.
        TopologyLock lock(*this);
        m_slaveList.clear();
        m_connectList.clear();
        m_termList.clear();
        m_topology.InvalidateAll();
        m_matchList.Clear();
        m_keptDanteInterfaces.clear();
        m_keptDanteWaiting.clear();
        m_lostSwitches.clear();
        // Switches of the snapshot get the full number of checks again on the new adapter before
        // their silence counts as missing.
        m_lossChecksSinceStart = 0;
        m_silenceKnown = false;
    }
    QList<NetworkCautionInfo> cautions;
    {
        Lock lock(m_cautionMutex);
        // The cautions are swapped out rather than cleared, because the loop ones are still needed
        // below, after the mutex is released.
        cautions.swap(m_cautionList);
    }
    {
        Lock lock(m_eventMutex);
        m_eventList.clear();
    }
    // Only the re-check of a loop caution clears its ports' loop marks: with
    // the caution gone, nothing would, and the front panel would show the
    // loops for good. The store is called with none of our mutexes held.
    for (const NetworkCautionInfo &caution : qAsConst(cautions)) {
        if (caution.GetKind() != EventLoop)
            continue;
        for (int port : caution.GetPortList())
            UpdateNetworkLoopStatus(caution.GetMacAddr(), EventLoop, port, 0, false);
    }
    // Asked last, so that the search it leads to meets lists that are already empty.
    if (m_monitorThread)
        m_monitorThread->UpdateRequest();
    return 0;
}

int CNetworkManager::SendNotifyRequest(int mask, QString reason)
{
    // An automatic connection runs the slot at once in the GUI thread, and
    // the slot reads these lists again: emitting there under one of our
    // mutexes would deadlock.
    Q_ASSERT_X(!(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()
                 && COrderedMutex::HeldByThisThread() != 0),
               "CNetworkManager::SendNotifyRequest", "window signal emitted under a manager mutex in the GUI thread");
    // Read and cleared in one step: a registration that another thread sets just afterwards is not
    // wiped out, but goes with the next call.
    if (m_danteRegistFlag.exchange(false)) {
        mask |= kNotifyNetworkState;
        reason += QLatin1String(" Regist Dante.");
    }
    const auto window = IMainWindow::GetMainWindow();
    if (!window)
        return 0;
    // Kept in a variable because the debug lines use its raw pointer; a temporary would be gone by
    // then.
    const QByteArray text = reason.toUtf8();
    // The bits are tested one by one, so a mask with the state and caution bits sends two signals,
    // in the order below. A mask of 0 sends none.
    if (mask & kNotifyNetworkState) {
        TESS_DEBUG("** [Emit] NotifyNetworkStateUpdate(%s) *****", text.constData());
        window->NotifyNetworkStateUpdate();
    }
    if (mask & kNotifyCautionList) {
        TESS_DEBUG("** [Emit] NotifyNotifyMessageDispRequest(%s) *****", text.constData());
        window->NotifyNotifyMessageDispRequest();
    }
    if (mask & kNotifyEventList) {
        TESS_DEBUG("** [Emit] NotifyHistoryMessageDispRequest(%s) *****", text.constData());
        window->NotifyHistoryMessageDispRequest();
    }
    if (mask & kNotifyDanteInfo) {
        TESS_DEBUG("** [Emit] NotifyDANTEInfoUpdate(%s) *****", text.constData());
        window->NotifyDANTEInfoUpdate();
    }
    return 0;
}

int CNetworkManager::SetDanteRegistFlag(bool registered)
{
    // Sends nothing itself. The next SendNotifyRequest, whatever its mask, adds the state bit and
    // tells the window.
    m_danteRegistFlag = registered;
    return 0;
}

// ---- List finders ----

bool CNetworkManager::SearchConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                        QList<ConnectInfo> *list, QList<ConnectInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const ConnectInfo &c) {
        return c.GetParentMacAddr() == parentMac && c.GetPort() == port && c.GetMacAddr() == mac;
    });
}

// A port can have more than one link in the list, with different neighbours; this gives the first
// in list order.
bool CNetworkManager::SearchConnectInfo(const QByteArray &parentMac, int port, QList<ConnectInfo> *list,
                                        QList<ConnectInfo>::iterator *it)
{
    return FindFirst(list, it,
                     [&](const ConnectInfo &c) { return c.GetParentMacAddr() == parentMac && c.GetPort() == port; });
}

// The same MAC can stand under several parents, so this tells that the device is linked somewhere,
// not that this is its only place.
bool CNetworkManager::SearchConnectInfo(const QByteArray &mac, QList<ConnectInfo> *list,
                                        QList<ConnectInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const ConnectInfo &c) { return c.GetMacAddr() == mac; });
}

bool CNetworkManager::SearchSlaveConnectInfo(const QByteArray &mac, QList<SlaveConnectInfo> *list,
                                             QList<SlaveConnectInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const SlaveConnectInfo &s) { return s.GetMacAddr() == mac; });
}

bool CNetworkManager::SearchTermConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                            QList<TermConnectInfo> *list, QList<TermConnectInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const TermConnectInfo &t) {
        return t.GetParentMacAddr() == parentMac && t.GetPort() == port && t.GetMacAddr() == mac;
    });
}

bool CNetworkManager::SearchTermConnectInfo(const QByteArray &parentMac, int port, QList<TermConnectInfo> *list,
                                            QList<TermConnectInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const TermConnectInfo &t) {
        return t.GetParentMacAddr() == parentMac && t.GetPort() == port;
    });
}

bool CNetworkManager::SearchCompareMatchInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                             QList<CompareMatchInfo> *list, QList<CompareMatchInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const CompareMatchInfo &c) {
        return c.GetParentMacAddr() == parentMac && c.GetPort() == port && c.GetMacAddr() == mac;
    });
}

bool CNetworkManager::SearchCompareMatchInfo(const QByteArray &mac, QList<CompareMatchInfo> *list,
                                             QList<CompareMatchInfo>::iterator *it)
{
    return FindFirst(list, it, [&](const CompareMatchInfo &c) { return c.GetMacAddr() == mac; });
}

// The ports are not compared, since one caution can cover several ports in its own list. The
// caller looks at those if it needs a certain port.
bool CNetworkManager::SearchNetworkCautionInfo(const QByteArray &mac, int kind, QList<NetworkCautionInfo> *list,
                                               QList<NetworkCautionInfo>::iterator *it)
{
    return FindFirst(list, it,
                     [&](const NetworkCautionInfo &c) { return c.GetMacAddr() == mac && c.GetKind() == kind; });
}

bool CNetworkManager::SearchNetworkEventInfo(const QByteArray &mac, int kind, QList<NetworkEventInfo> *list,
                                             QList<NetworkEventInfo>::iterator *it)
{
    // Walks from the back, so of several matches the one nearest the end is given, unlike the
    // other finders. The step back comes before the access because end() itself points to no
    // entry; an empty list skips the loop and leaves the iterator at end().
    for (auto i = list->end(); i != list->begin();) {
        --i;
        if (i->GetMacAddr() == mac && i->GetKind() == kind) {
            *it = i;
            return true;
        }
    }
    *it = list->end();
    return false;
}
