#pragma once

#include "COrderedMutex.h"
#include "CompareMatchInfo.h"
#include "ConnectInfo.h"
#include "DanteInfo.h"
#include "EModelType.h"
#include "INetworkManagerLink.h"
#include "MemberMatchList.h"
#include "NetworkCautionInfo.h"
#include "NetworkEventInfo.h"
#include "NetworkSearchReply.h"
#include "ProgramEvent.h"
#include "SlaveConnectInfo.h"
#include "SnapshotByParent.h"
#include "TermConnectInfo.h"
#include "TopologyIndex.h"
#include "UnreadParents.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

class CCautionRecheckThread;
class CNetmngThreadController;
class CNetmngWorkerThread;
class CNetworkMonitorThread;

// What the program knows about the network's topology, and the workers that
// keep it current: the switches that answer the network search (slave list),
// which device hangs on which port of which switch (connection list), the end
// devices learned on ports (terminal list), the comparison with the snapshot
// (match list), the notification and history entries and the address-command
// cache.
//
// Locking: every list has its own mutex and readers get copies. The eleven
// mutexes are always taken in member order (slave, connection, terminal,
// match, caution, event, VLAN threads, terminal threads, IP threads, command
// output, port threads), and all of them before any lock of the model store or
// the snapshot. The four topology lists change only while all four topology
// mutexes are held; window values are read before taking them. No window
// signal is emitted while one of them is held.
class CNetworkManager : public QObject, public IProgramEventSink, public INetworkManagerLink
{
    Q_OBJECT

public:
    // Notification mask bits: what changed for the window.
    enum ENotify {
        kNotifyNetworkState = 0x1,
        kNotifyCautionList = 0x2,
        kNotifyEventList = 0x4,
        kNotifyDanteInfo = 0x8,
    };
    // Room of the known-switch block of the network search request.
    static constexpr int kSearchSwitchBlockMacs = 32;
    static constexpr int kMaxReplyPorts = 28;

    // The model store's record operations used here. The default calls the
    // window's CModelInfo; tests set their own.
    struct ModelServices
    {
        std::function<void(const NetworkSearchReply &reply)> setModelDataInfoListReply;
        std::function<void(const QByteArray &parent, int port, const QByteArray &mac)> setModelDataInfoListConnect;
        std::function<void(const QByteArray &mac, int port, bool keepLooped)> delModelPortInfo;
        std::function<int(const QByteArray &mac)> getModelDataInfoPortCnt;
        std::function<void(const QByteArray &mac)> clearDanteInfo;
        std::function<void(int code, const QByteArray &mac, int port, bool loop)> updateModelDataInfoLoopStatus;
    };

    // Creates the manager's one-shot jobs and terminal threads, not started.
    // The job classes plug in here; a factory left empty creates nothing.
    struct JobFactories
    {
        std::function<CNetmngWorkerThread *(CNetworkManager *manager, const QByteArray &mac)> ipAddr;
        std::function<CNetmngWorkerThread *(CNetworkManager *manager, const QByteArray &mac, int portCount)> vlanInfo;
        std::function<CNetmngWorkerThread *(CNetworkManager *manager, const QByteArray &mac, int port)> portInfo;
        std::function<CNetmngWorkerThread *(CNetworkManager *manager, const NetworkSearchReply &reply)> termConnect;
    };

    CNetworkManager();
    ~CNetworkManager() override;

    void SetModelServices(const ModelServices &services);
    void SetJobFactories(const JobFactories &factories);

    // ---- Read operations (copies taken under each list's mutex) ----
    int GetSlaveConnectInfoList(QList<SlaveConnectInfo> &list);
    int GetConnectInfoList(QList<ConnectInfo> &list);
    // Append the entries whose parent is `parentMac`.
    int GetConnectInfo(const QByteArray &parentMac, QList<ConnectInfo> &list);
    int GetConnectInfo(const QByteArray &parentMac, QList<CompareMatchInfo> &list);
    int GetTermConnectInfoList(QList<TermConnectInfo> &list);
    int GetTermConnectInfo(const QByteArray &parentMac, QList<TermConnectInfo> &list);
    int GetCompareMatchInfoList(QList<CompareMatchInfo> &list);
    // The match list when the chosen adapter is its root; else `list` stays.
    int GetNetworkTreeInfo(QList<CompareMatchInfo> &list);
    int GetNetowrkCautionInfo(QList<NetworkCautionInfo> &list);
    int GetNetworkEventInfo(QList<NetworkEventInfo> &list);
    int GetVrd1SeriesStatus() const { return m_vrd1SeriesStatus; }
    // 2 while a send-queue caution of EventQosSendLimit lists the port, else 1 for one
    // of EventQosSendHigh, else 0.
    int GetQosSendPortStatus(const QByteArray &mac, int port);
    // Writes the known switches' MACs into `buffer`, room for
    // kSearchSwitchBlockMacs; `count` is one more than the MACs written.
    int GetNetworkSearchSwitchInfo(unsigned char *buffer, int &count);
    int UpdateNetworkLoopStatus(const QByteArray &mac, int code, int port, int unused, bool loop);

    // ---- Search replies and the connection tree ----
    // Applies one reply, or with null reruns the comparison; returns the mask.
    int UpdateNetworkInfo(const NetworkSearchReply *reply);
    // The replies the monitor took in one go, applied in order with one
    // comparison after the last: a large network's first search comes as
    // one burst, and comparing after each reply would compare the network
    // as often as it has switches while it is still half read. An empty
    // list reruns the comparison.
    int UpdateNetworkInfo(const QList<NetworkSearchReply> &replies);
    int UpdateNetworkInfo() override { return UpdateNetworkInfo(nullptr); }
    // Which lists a reply is applied to, as the caller says: the member lists
    // (the caller holds the topology mutexes; the topology index, the lost
    // switches and the deferred jobs go with them), or lists of the caller's
    // own, to which none of those belongs.
    enum class TopologyLists { Members, Callers };
    // On lists of the caller's own.
    int UpdateNetworkInfoCore(QList<SlaveConnectInfo> &slaves, QList<ConnectInfo> &connects,
                              QList<TermConnectInfo> &terms, QList<CompareMatchInfo> &matches,
                              const NetworkSearchReply *reply);
    int AddConnectInfoSearchReply(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                                  QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                  TopologyLists on = TopologyLists::Callers);
    int UpdateConnectInfoSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                               QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                               TopologyLists on = TopologyLists::Callers);
    int UpdateConnectInfoAddSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                                  QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                  TopologyLists on = TopologyLists::Callers);
    int UpdateConnectInfoKnownSlave(const NetworkSearchReply &reply, QList<SlaveConnectInfo> &slaves,
                                    QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                    TopologyLists on = TopologyLists::Callers);
    int DeleteTermConnectInfoPort(QList<TermConnectInfo> &terms, const QByteArray &parentMac, int port,
                                  TopologyLists on = TopologyLists::Callers);
    static int IsVrd1Model(const QString &modelName);

    // ---- Lost switches ----
    int DeleteConnectInfoListLostCntOver();
    int ClearConnectInfoListLostCnt();

    // ==== Comparison with the snapshot and its events ====
    // The comparison step on lists of the caller's own: recomputes `matches`
    // when `mask` has bit 0x1; returns `mask` with the bits of the events it
    // caused. The manager's own lists go through CompareMemberLists.
    int UpdateNetworkCompareInfo(int mask, QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                 QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches);

    // The model store and snapshot operations the comparison uses. The default
    // reaches the window's CModelInfo and CSnapshot; tests set their own.
    struct CompareServices
    {
        std::function<int(const QByteArray &mac)> getModelType;
        std::function<void(const QList<CompareMatchInfo> &matches)> updateModelLabelInfoList;
        std::function<void(const QList<CompareMatchInfo> &matches)> updateModelCommentInfoList;
    };
    // Set once before the threads start.
    void SetCompareServices(const CompareServices &services);

    // Empties `matches` and fills it, sorted by parent and then by port as an
    // unsigned number (the order the tree is drawn in). `snapshot` is
    // consumed. What hangs on a parent `unread` leaves out is not compared:
    // its live entries are OK as they are, and the caller has left its
    // snapshot entries out (there is a snapshot when any parent is left out).
    int CompareNetworkInfo(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                           QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches,
                           const UnreadParents &unread = UnreadParents());
    int CompareNetworkInfoNoSnapshot(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                     QList<CompareMatchInfo> &matches);
    int CompareNetworkInfoWithSnapshot(QList<ConnectInfo> &connects, QList<TermConnectInfo> &terms,
                                       QList<ConnectInfo> &snapshot, QList<CompareMatchInfo> &matches,
                                       const UnreadParents &unread = UnreadParents());
    // The matching passes over the live side (cnct) and the snapshot side
    // (snap); each moves what it decides into `matches`.
    int ComparePassRoot(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassWirelessAp(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassMatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassPortUnmatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassModelUnmatch(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassUnknown(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassLack(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    int ComparePassRest(QList<ConnectInfo> &cnct, QList<ConnectInfo> &snap, QList<CompareMatchInfo> &matches);
    void DebugDispCompareList(int pass, const QList<TermConnectInfo> &terms, const QList<ConnectInfo> &cnct,
                              const QList<ConnectInfo> &snap, const QList<CompareMatchInfo> &matches);
    // "OK", "PORT_UNMATCH", "MODEL_UNMATCH", "UNKNOW", "LACK".
    static QString CompareStatusName(int status);

    // Turns a new comparison result into the comparison cautions
    // (EventSnapPortUnmatch to EventSnapLack) and history; a switch whose
    // differences all went gets EventSnapMatchAgain. A parent `unread` leaves
    // out keeps its cautions as they were and gets no EventSnapMatchAgain.
    int UpdateNetworkEventInfo(QList<CompareMatchInfo> list, const UnreadParents &unread = UnreadParents());

private:
    static CompareServices DefaultCompareServices();
    // The parents whose ports are not known yet, on the member lists (the
    // caller holds the topology mutexes): a switch that answered but whose
    // address table was not read yet (a kind without one needs only the
    // answer), and a parent of the snapshot that has not answered since the
    // start, until a switch that silent would have been lost.
    UnreadParents ParentsNotRead();
    // The snapshot of the comparisons on the member lists, by parent; under
    // the topology mutexes.
    SnapshotByParent m_snapshotByParent;
    // The comparison step of a search reply, a loss check or a terminal
    // reconciliation on the member lists (the caller holds the topology
    // mutexes), with a copy of the snapshot's list: the member match list is
    // recomputed when `mask` has bit 0x1, the parents not read yet left out.
    // Returns `mask` with the bits of the events it caused.
    int CompareMemberLists(int mask, QList<ConnectInfo> &snapshot);
    // The same with the snapshot as it is now and bit 0x1 set; the mask of
    // UpdateNetworkInfoCore.
    int CompareMemberListsAgain();
    // The comparison after a terminal pass of `parent` that changed only the
    // terminals hanging on it: that parent compared again when the rest of
    // the result cannot depend on it, else the whole network. The caller
    // holds the topology mutexes; returns the mask of UpdateNetworkInfoCore.
    int UpdateNetworkInfoOfParent(const QByteArray &parent);
    bool CompareParentAgain(const QByteArray &parent, const QList<ConnectInfo> &snapshot, UnreadParents &unread);
    // The labels, comments and comparison events of a new member match list.
    int ReportComparison(const QList<CompareMatchInfo> &matches, bool hasSnapshot, const UnreadParents &unread);
    // The differences of one comparison-event pass, found by key: those of
    // the last pass (`previous`), those in the caution list now, the
    // snapshot places of moved devices and the new devices by their place.
    struct CompareDifferences;
    // Both take the caution and event mutexes held by the caller. A
    // difference already among the last pass's cautions gets its caution
    // again but no second history entry.
    int RegistCompareMismatch(const CompareMatchInfo &entry, int code, const MacPortInfo &pair,
                              CompareDifferences &known);
    int RegistCompareNewDevice(const CompareMatchInfo &entry, CompareDifferences &known);

    CompareServices m_compare = DefaultCompareServices();

public:
    // ==== end of the comparison ====

    // ---- Terminals ----
    int UpdateTermConnectUpdateThread(const NetworkSearchReply &reply);
    // Removes the link-down cautions of `mac`; 2 when one went.
    int DeleteCautionEventTermLinkdown(const QByteArray &mac);
    // A terminal that left the list: its link-down cautions and its Dante
    // record go with it, unless it is an interface of a Dante device still
    // connected through another one (a redundant device whose primary link
    // failed is still there, and the failure is what the user must see).
    // Such an interface is kept, its events still pass the device filter,
    // until it is confirmed again or the last of its device's interfaces
    // leaves, whichever way it leaves. The caller holds the four topology
    // mutexes; the mask. ownRecord false keeps the Dante record of `mac`
    // itself (a port that now leads to a neighbour device clears none).
    int ReleaseLostTerminal(const QByteArray &mac, bool ownRecord = true);

    // ---- Events and cautions ----
    int UpdateEventInfo(QByteArray mac, int code, int value, int value2, EventData data) override;
    // The periodic re-check of the cautions, all of it in the caller's thread:
    // UpdateEventInfoNoRead, then UpdateEventInfoRead.
    int UpdateEventInfo();
    // The part without device reads: loop and PoE cautions not reported
    // again, the port clean-up, then the renewed marks are cleared.
    int UpdateEventInfoNoRead();
    // The fan and backup-route reads. Only switches that answered the latest
    // search are asked (one that missed it keeps its cautions until it
    // answers again or is lost), and a switch whose read fails is not asked
    // again in the same pass. A set `stop` ends the pass between reads.
    int UpdateEventInfoRead(const std::atomic<bool> *stop = nullptr);
    // The monitor's period end: UpdateEventInfoNoRead here, the reads on the
    // re-check thread unless its previous pass still runs. Returns the mask
    // of the part done here; the reads dispatch their own.
    int UpdateEventInfoAsync();
    int DeleteEventInfo(QByteArray mac, int code, int port) override;
    bool FindCompareMatch(const QByteArray &mac, QByteArray &parentMac, int &port) override;

    // ---- Threads ----
    int StartAllThread();
    int EndAllThread();
    bool IsFinishAllThread();
    bool IsFinishVlanInfoUpdateThread();
    bool IsFinishTermConnectUpdateThread();
    bool IsFinishIpAddrUpdateThread();
    bool IsFinishPortInfoUpdateThread();
    int StopRequestVlanInfoUpdateThread();
    int StopRequestTermConnectUpdateThread();
    int StopRequestIpAddrUpdateThread();
    int StopRequestPortInfoUpdateThread();
    int TerminateVlanInfoUpdateThread();
    int TerminateIpAddrUpdateThread();
    int TerminatePortInfoUpdateThread();
    int StartIpAddrUpdateThread(const QByteArray &mac);
    // Whether the thread controller has something to reap now or soon: a
    // one-shot job listed, or a terminal thread that ended or is stopping.
    bool HasThreadsToReap();
    int StartVlanInfoUpdateThread(const QByteArray &mac, int portCount);
    int StartPortInfoUpdateThread(const QByteArray &mac, int port);
    // A new connection's port job: deferred while the topology mutexes are
    // held on the member lists (see m_deferredPortJobs).
    void StartPortJob(TopologyLists on, const QByteArray &mac, int port);
    int NotifyNetworkMonitorRestart();
    int NotifyLostDetectCountChange();
    int NotifyNetworkIFChange();
    int SendNotifyRequest(int mask, QString reason) override;
    int SetDanteRegistFlag(bool registered);

    // ---- List finders (no lock; the caller holds the list's mutex or works
    // on a copy). On a match `it` designates the element and the result is
    // true; otherwise `it` is the list's end. ----
    static bool SearchConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                  QList<ConnectInfo> *list, QList<ConnectInfo>::iterator *it);
    static bool SearchConnectInfo(const QByteArray &parentMac, int port, QList<ConnectInfo> *list,
                                  QList<ConnectInfo>::iterator *it);
    static bool SearchConnectInfo(const QByteArray &mac, QList<ConnectInfo> *list,
                                  QList<ConnectInfo>::iterator *it);
    static bool SearchSlaveConnectInfo(const QByteArray &mac, QList<SlaveConnectInfo> *list,
                                       QList<SlaveConnectInfo>::iterator *it);
    static bool SearchTermConnectInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                      QList<TermConnectInfo> *list, QList<TermConnectInfo>::iterator *it);
    static bool SearchTermConnectInfo(const QByteArray &parentMac, int port, QList<TermConnectInfo> *list,
                                      QList<TermConnectInfo>::iterator *it);
    static bool SearchCompareMatchInfo(const QByteArray &parentMac, int port, const QByteArray &mac,
                                       QList<CompareMatchInfo> *list, QList<CompareMatchInfo>::iterator *it);
    static bool SearchCompareMatchInfo(const QByteArray &mac, QList<CompareMatchInfo> *list,
                                       QList<CompareMatchInfo>::iterator *it);
    static bool SearchNetworkCautionInfo(const QByteArray &mac, int kind, QList<NetworkCautionInfo> *list,
                                         QList<NetworkCautionInfo>::iterator *it);
    // Scans from the newest entry backwards.
    static bool SearchNetworkEventInfo(const QByteArray &mac, int kind, QList<NetworkEventInfo> *list,
                                       QList<NetworkEventInfo>::iterator *it);

    // How long the destructor waits in all for threads that still run.
    static constexpr int kDestructorWaitMs = 3000;

    // ==== Cautions, history and event handling ====
    // The caution list (conditions present now) and the event list (the
    // history), the handling of every event code, and the periodic re-check
    // of the cautions whose end the switches do not report. Code in
    // CNetworkManagerCaution.cpp, CNetworkManagerEvent.cpp and
    // CNetworkManagerRecheck.cpp.
    //
    // Every adding or removing operation returns the change mask (2 caution
    // list, 4 event list, 0 nothing changed); each takes only the mutex of the
    // list it changes, the caution list's before the event list's where a
    // caller needs both.

    // Each list keeps this many entries; an addition beyond it drops the oldest.
    static constexpr int kMaxNotifyEntries = 1000;
    // Ports that a switch trap may name; a port trap outside them is dropped.
    static constexpr int kMinTrapPort = 1;
    static constexpr int kMaxTrapPort = 28;

    // The store operations the event handling uses. The default calls the
    // window's CModelInfo; tests set their own. The loop state goes through
    // UpdateNetworkLoopStatus.
    struct EventModelServices
    {
        std::function<EModelType(const QByteArray &mac)> getModelType;
        std::function<void(const QByteArray &mac, int port, int status)> setSfpRecvPortStatus;
        std::function<void(const QByteArray &mac, int port, int status)> setSfpSendPortStatus;
        // The device's Dante record: a copy (defaults without a record), and
        // a change in place in one step of the store.
        std::function<DanteInfo(const QByteArray &mac)> getDanteInfo;
        std::function<void(const QByteArray &mac, const std::function<void(DanteInfo &)> &change)> updateDanteInfo;
    };
    // Set once before the threads start.
    void SetEventModelServices(const EventModelServices &services);

    // Capped appends; the caller holds the list's mutex.
    static int AddNetworkCautionInfoList(QList<NetworkCautionInfo> &list, NetworkCautionInfo entry);
    static int AddNetworkEventInfoList(QList<NetworkEventInfo> &list, NetworkEventInfo entry);

    // One caution per (MAC, code) that gathers ports.
    int RegistNetworkCautionInfoListCmn(QByteArray mac, int code, int port, int queueNo);
    // One caution per (MAC, code, port).
    int RegistNetworkCautionInfoListCmn1Port(QByteArray mac, int code, int port, int queueNo);
    // One caution per (MAC, port, queue), shared by the send-load codes 0x32 and 0x33.
    int RegistNetworkCautionInfoListCmn1PortQueue(QByteArray mac, int code, int port, int queueNo);
    int RegistNetworkEventInfoListCmn(QByteArray mac, int code, int port, int queueNo);
    // The history of a condition that gathers ports: a new entry whenever the
    // port set grows.
    int RegistNetworkEventInfoListLoopTrap(QByteArray mac, int code, int port);
    int RegistNetworkEventInfoListSafemode(QByteArray mac, int code, int port, QString deviceName);
    int DeleteNetworkCautionInfoListCmn(QByteArray mac, int code, int port);
    int DeleteNetworkCautionInfoListCmn1Port1Queue(QByteArray mac, int port, int queueNo);
    // Removes the snapshot-comparison cautions; copies them into `removed`
    // when it is not null.
    int DeleteNetworkCautionInfoListSnapEvent(QList<NetworkCautionInfo> *removed);
    // The end of a condition on one port in the gathering history: a new
    // entry without the port (an empty port list once the last port went).
    int DeleteNetworkEventInfoListLoopTrap(QByteArray mac, int code, int port);
    int DeleteAllNetworkEventInfo();

    // Dante application events (EventDanteRxFlows to EventDanteDeviceSafeMode)
    // and the Dante interface codes EventDantePrimaryDown to EventDanteSecondaryUp, after the device filter: the device's
    // Dante record, and the link, clock and safe-mode entries.
    int UpdateDanteEventInfo(QByteArray mac, int code, int value, int value2, EventData data);
    // The link checks EventDantePrimaryDown to EventDanteSecondaryUp against the stored state (mode, primary
    // and secondary link) and the new one; 0 when the code's conditions do
    // not hold.
    int CheckDanteLinkEvent(const QByteArray &mac, int code, int port, const int stored[3], const int now[3]);
    // The snapshot comparison's events (EventSnapMatchAgain to EventSnapLack from a comparison
    // result) are made by the comparison itself through the capped appends
    // and DeleteNetworkCautionInfoListSnapEvent above.

    // The re-check of one caution port, by code; the mask of what it removed.
    int CheckEventInfo(QByteArray mac, int code, int port);
    int CheckEventFanTrap(QByteArray mac, int code, int port);
    int CheckEventLoopTrap(QByteArray mac, int code, int port);
    int CheckEventPoeContTrapOverTemp(QByteArray mac, int code, int port);
    int CheckEventPoeContTrapPowerFailure(QByteArray mac, int code, int port);
    int CheckEventPoeContTrapOverSupply(QByteArray mac, int code, int port);
    int CheckEventBkupTrapBlocking(QByteArray mac, int code, int port);
    // Drops the optical-level and send-load cautions of ports on which
    // nothing is connected any more; 2 when a caution changed or went.
    int UpdatePortEventInfo(QList<ConnectInfo> connects, QList<TermConnectInfo> terms);

    // For tests, while the snapshot comparison does not fill it yet: replaces
    // the comparison result that the device filter reads.
    int SetCompareMatchInfoListForTest(const QList<CompareMatchInfo> &list);

private:
    static EventModelServices DefaultEventModelServices();
    EModelType EventModelType(const QByteArray &mac);
    // Whether the device passes the filter of the comparison result.
    bool IsEventDeviceKnown(const QByteArray &mac);
    // Whether the switch is still in the known-switch list.
    bool IsKnownSwitch(const QByteArray &mac);
    // 0 not a known switch, 1 known but silent in the latest search, 2 it
    // answered the latest search.
    int SwitchAnswerState(const QByteArray &mac);
    // Whether a re-check read may ask the switch now: it answered the latest
    // search and no read of it failed in this pass.
    bool MayReadForRecheck(const QByteArray &mac);
    void NoteRecheckReadFailed(const QByteArray &mac);
    int CheckEventPoeContTrap(const QByteArray &mac, int code, int port);
    int UpdateEventInfoSfpRecv(const QByteArray &mac, int code, int port);
    int UpdateEventInfoQosSend(const QByteArray &mac, int code, int port, int queueNo);

    EventModelServices m_eventModel = DefaultEventModelServices();
    // ==== end of cautions, history and event handling ====

private:
    // Holds the four topology mutexes, taken and released in member order.
    class TopologyLock;
    // The index of the member lists, in step with them, when the caller
    // works on them (and holds the topology mutexes); null for lists of a
    // caller's own.
    TopologyIndex *MemberIndex(TopologyLists on = TopologyLists::Members);

    ModelServices DefaultModelServices();
    QList<ConnectInfo> SnapshotConnections();
    QByteArray SelectedMac();
    // Asks the monitor, the re-check thread, the controller and every listed
    // job to stop; none is waited for.
    void StopRequestAllThreads();
    // Stop-and-wait for one owned thread that the destructor still finds.
    void ReleaseThreadInDestructor(CNetmngWorkerThread *thread, int line, qint64 remainingMs);
    static bool IsFinishThreadList(QList<CNetmngWorkerThread *> &list);
    // Ends the thread controller's idle sleep: something was listed or told
    // to stop.
    void WakeThreadController();
    // The terminal thread of a switch, through a hash beside the list (one
    // thread per switch, so the first match is the only one); the caller
    // holds the terminal thread list's mutex. Any change of the list's
    // length other than FindTermThread's own appends rebuilds the hash.
    CNetmngWorkerThread *FindTermThread(const QByteArray &mac);
    void AppendTermThread(CNetmngWorkerThread *thread);
    static void StopThreadList(QList<CNetmngWorkerThread *> &list);
    static void TerminateThreadList(QList<CNetmngWorkerThread *> &list);
    // Starts and lists a job unless one for the key (MAC, with byPort also
    // the port) is listed already.
    // The keys of a one-shot job list, beside it under its mutex: thousands
    // of port jobs are listed when a large network first answers. Any change
    // of the list's length other than StartKeyedJob's own appends rebuilds it.
    struct JobKeys
    {
        QHash<QByteArray, int> keys;
        int size = -1;
    };
    JobKeys &KeysOf(const QList<CNetmngWorkerThread *> &list);
    JobKeys m_vlanJobKeys;
    JobKeys m_ipJobKeys;
    JobKeys m_portJobKeys;
    int StartKeyedJob(QList<CNetmngWorkerThread *> &list, COrderedMutex &mutex, const QByteArray &mac, int port,
                      bool byPort, const std::function<CNetmngWorkerThread *()> &create);

    // Member order is the lock order of the mutexes below.
    QList<SlaveConnectInfo> m_slaveList;
    QList<ConnectInfo> m_connectList;
    QList<TermConnectInfo> m_termList;
    MemberMatchList m_matchList;
    // Beside the slave, connection and terminal lists, under the same mutexes.
    TopologyIndex m_topology;
    // The kept Dante interfaces (see ReleaseLostTerminal) with the other
    // interfaces of their device, and for each of those the kept ones that
    // wait on it; under the four topology mutexes, read under the match
    // list's alone by the device filter.
    QHash<QByteArray, QList<QByteArray>> m_keptDanteInterfaces;
    QMultiHash<QByteArray, QByteArray> m_keptDanteWaiting;
    // Under the four topology mutexes, emptied by the adapter change: the
    // switches the loss check dropped that have not answered since, with
    // their places under their parents as they were. Another switch's reply
    // that still names one as its neighbour does not bring its connection
    // back: it hangs there silent, as lost as the check found it. Its own
    // answer brings the places back whose parent is still known.
    QHash<QByteArray, QList<ConnectInfo>> m_lostSwitches;
    bool IsLostNeighbour(TopologyLists on, const QByteArray &mac) const;
    int RestoreLostPlaces(const QList<ConnectInfo> &places, QList<ConnectInfo> &connects, TopologyLists on);
    // The loss checks since the start or the adapter change, counted up to
    // the loss limit: from then on a switch that never answered is missing.
    int m_lossChecksSinceStart = 0;
    bool m_silenceKnown = false;
    bool IsAnyTermDevice(const QList<QByteArray> &macs);
    // Takes the terminals of one parent out of the terminal list, in order,
    // and out of `index` (the member index, in step); under the topology
    // mutexes.
    QList<TermConnectInfo> TakeTerminalsOf(const QByteArray &parentMac, TopologyIndex *index);
    void ForgetKeptDanteInterface(const QByteArray &mac);
    // VLAN jobs of switches that answered for the first time, started when
    // UpdateNetworkInfo releases the topology mutexes; under them.
    QList<QPair<QByteArray, int>> m_deferredVlanJobs;
    // Likewise the port jobs of new connections: MAC and port.
    QList<QPair<QByteArray, int>> m_deferredPortJobs;
    QList<NetworkCautionInfo> m_cautionList;
    QList<NetworkEventInfo> m_eventList;
    std::atomic<int> m_vrd1SeriesStatus{-1};
    std::atomic<bool> m_danteRegistFlag{false};
    QStringList m_ipconfigLines;
    QStringList m_arpLines;
    CNetworkMonitorThread *m_monitorThread = nullptr;
    QList<CNetmngWorkerThread *> m_vlanThreadList;
    QList<CNetmngWorkerThread *> m_termThreadList;
    QHash<QByteArray, CNetmngWorkerThread *> m_termThreadIndex;   // under m_termThreadMutex
    int m_termThreadIndexSize = -1;
    QList<CNetmngWorkerThread *> m_ipThreadList;
    QList<CNetmngWorkerThread *> m_portThreadList;
    CNetmngThreadController *m_threadController = nullptr;
    // Taken alone, last: guards the controller pointer against its deletion
    // while a job's start wakes the controller.
    std::mutex m_controllerWakeMutex;
    CCautionRecheckThread *m_recheckThread = nullptr;
    // The switches whose re-check read failed in the running pass. A leaf
    // lock: nothing else is taken while it is held.
    std::mutex m_recheckFailedMutex;
    QList<QByteArray> m_recheckFailed;

    COrderedMutex m_slaveMutex{0};
    COrderedMutex m_connectMutex{1};
    COrderedMutex m_termMutex{2};
    COrderedMutex m_matchMutex{3};
    COrderedMutex m_cautionMutex{4};
    COrderedMutex m_eventMutex{5};
    COrderedMutex m_vlanThreadMutex{6};
    COrderedMutex m_termThreadMutex{7};
    COrderedMutex m_ipThreadMutex{8};
    COrderedMutex m_cmdResultMutex{9};
    COrderedMutex m_portThreadMutex{10};

    // Set once before the threads start; read by them afterwards.
    ModelServices m_model;
    JobFactories m_jobs;

    // Set once EndAllThread ran: no address job of this manager starts
    // after it. Another manager (a test's, beside the window's) goes on.
    std::atomic<bool> m_closing{false};

    // ---- Terminal connections and address lookups (CNetworkManagerTerminal.cpp,
    // CNetworkManagerIpAddr.cpp) ----
public:
    // The model store's operations and the address sources these use. The
    // default calls the window's CModelInfo where it offers the operation and
    // reads the address tables of platform/AddressTables.h; tests set their own.
    struct TerminalServices
    {
        std::function<int(const QByteArray &mac)> getModelType;
        std::function<QString(const QByteArray &mac)> getSerialNo;
        std::function<void(const QByteArray &mac, const QString &serial)> setSerialNo;
        std::function<void(const TermConnectInfo &term)> setModelDataInfoListTerm;
        std::function<void()> requestDetailInfoUpdate;
        std::function<void(const QList<CompareMatchInfo> &entries)> updateModelLabelInfoList;
        std::function<void(const QByteArray &mac)> startDanteDevNameUpdateThread;
        std::function<void(const QByteArray &mac, const QString &address)> setModelDataIpAddr;
        std::function<int(QStringList &lines)> readAdapterList;
        std::function<int(QStringList &lines)> readNeighbourTable;
    };
    void SetTerminalServices(const TerminalServices &services);
    const TerminalServices &GetTerminalServices() const { return m_term; }
    // The factories of the terminal threads and the address jobs.
    static JobFactories TerminalJobFactories();
    // The device kind as the model store gives it; 4 without a store.
    int TerminalModelType(const QByteArray &mac);

    int NotifyTermConnectInfoForceUpdateRequest(const QByteArray &mac);
    // One pass for one switch or access point: 0, or -1 when a flag, a failed
    // read or the switch's loss ended it before anything changed.
    int UpdateTermConnectInfo(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                              const QByteArray &mac);
    int UpdateTermConnectInfoSW(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                                const QByteArray &mac, QList<ConnectInfo> &connects, QList<TermConnectInfo> &out);
    int UpdateTermConnectInfoWLAP(const std::atomic<bool> &stop, const std::atomic<bool> &restart,
                                  const QByteArray &mac, QList<ConnectInfo> &connects, QList<TermConnectInfo> &out);
    // The table read alone, on the caller's lists: 0, or -1 when it failed.
    int ReadTermConnectInfo(const std::atomic<bool> &stop, const QByteArray &mac, QList<ConnectInfo> &connects,
                            QList<TermConnectInfo> &out);
    // Deletes the ended terminal threads of switches no longer known.
    int TerminateLostTermConnectUpdateThread();

    QString GetIpAddr(const QByteArray &mac);
    int ClearCmdResult();
    int ExecIpconfigCommand();
    int ExecArpCommand();

private:
    TerminalServices DefaultTerminalServices();
    // Set once before the threads start; read by them afterwards.
    TerminalServices m_term = DefaultTerminalServices();
};
