#pragma once

#include "DataFileCheck.h"
#include "EModelNo.h"
#include "EModelType.h"
#include "EventCode.h"
#include "ModelDataInfo.h"
#include "MacIndexedList.h"
#include "ModelLabelInfo.h"
#include "OuiTable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CModelWorkerThread;
class QTextStream;
class SlaveSettingDialog;
struct NetworkSearchReply;
// ---- records ----
class TermConnectInfo;
// ---- end records ----

// The device information store: one ModelDataInfo per device seen, one
// ModelLabelInfo per device with user settings (kept in the label-setting
// file), the vendor table of the OUI file, and the classification of devices.
//
// Every list has its own mutex; readers get copies. When two are needed the
// label list's comes first, then the device list's; the vendor table's is
// taken last and alone. No method holds one of them while it calls another
// object (window, network manager, event sink).
class CModelInfo : public QObject
{
    Q_OBJECT

public:
    // Results of the OUI file and the label-setting file.
    static constexpr int kOuiFileOpenError = 0x20000001;
    static constexpr int kLabelFileWriteError = 0x20000002;
    static constexpr int kOuiLineError = 0x20000003;
    static constexpr int kLabelFileOpenError = 0x20000004;
    static constexpr int kLabelFileHeaderError = 0x20000005;
    static constexpr int VRD_ERR_LBLFILE_WARDATA = 0x20000006;
    static constexpr int kLabelFileDuplicateMac = 0x20000007;

    // The largest files read. The IEEE listing is about 5 MB and grows slowly.
    // A label line is at most about 3 KB (three 128-character texts, every
    // character escaped and three bytes in UTF-8, and an icon name); ten
    // thousand devices with ordinary labels stay below 2 MB.
    static constexpr qint64 kMaxOuiFileBytes = 64 * 1024 * 1024;
    static constexpr qint64 kMaxLabelFileBytes = 16 * 1024 * 1024;

    // The label-setting file's refusal under the name its callers know.
    static constexpr int kEventLabelFileInvalid = EventLabelFileInvalid;

    static constexpr const char *kMakerName = "Kalvex Corporation";
    static constexpr const char *kDefaultIcon = "A00_default.png";

    // One comparison entry as far as the label defaults need it.
    struct LabelPlacement
    {
        QByteArray parentMac;
        int port;
        QByteArray mac;
    };

    CModelInfo();
    ~CModelInfo() override;

    // Start-up: the OUI file, then the label-setting file, whose problems
    // become notifications. Returns the OUI file's result.
    int InitModelInfo();

    // ---- OUI vendor file ----
    // "oui.txt" in the program folder.
    int ReadOuiFile();
    int ReadOuiFile(const QString &path);
    // Skips the heading line, then adds every "(base 16)" line; stops at the
    // first bad one and returns its result.
    static int SetOuiData(QTextStream &stream, OuiTable &table);
    static int SetOuiLineData(const QString &line, OuiTable &table);
    QString GetOuiVendorName(const QByteArray &mac);
    int GetOuiEntryCount();
    // True when the MAC's first three bytes are one of the maker's prefixes.
    static bool IsMakerOui(const QByteArray &mac);

    // ---- Device records ----
    static bool SearchModelDataInfo(const QByteArray &mac, const QList<ModelDataInfo> &list, int &position);
    static bool SearchModelLabelInfo(const QByteArray &mac, const QList<ModelLabelInfo> &list, int &position);
    using DeviceList = MacIndexedList<ModelDataInfo, &ModelDataInfo::GetMacAddress>;
    using LabelList = MacIndexedList<ModelLabelInfo, &ModelLabelInfo::GetMacAddress>;
    // The same first match, through the lists' hash.
    static bool SearchModelDataInfo(const QByteArray &mac, const DeviceList &list, int &position);
    static bool SearchModelLabelInfo(const QByteArray &mac, const LabelList &list, int &position);

    int GetModelDataInfo(const QByteArray &mac, ModelDataInfo &info);
    int GetModelDataInfoList(QList<ModelDataInfo> &list);
    int GetModelDataInfoPortCnt(const QByteArray &mac);
    int GetModelDetailInfo(const QByteArray &mac, ModelDetailInfo &info);
    int GetModelPortInfo(const QByteArray &mac, QList<ModelPortInfo> &list);
    // The access point's radio flags; left untouched without a record.
    int GetWlessApInfo(const QByteArray &mac, WlessApInfo &info);
    int GetModelVlanInfo(const QByteArray &mac, int portNo, ModelVlanInfo &info);
    int GetDanteInfo(QByteArray mac, DanteInfo &info);
    bool GetModelFwUpdateExec(const unsigned char *mac);

    int SetModelDataModelName(const QByteArray &mac, const QString &name);
    int SetModelDataSystemName(const QByteArray &mac, const QString &name);
    int DelModelPortInfo(const QByteArray &mac, int portNo, bool keepLooped);

    // ---- Classification ----
    static int IsDanteOui(const QByteArray &mac);
    static int IsModelDante(const QByteArray &mac, const ModelDataInfo &info);
    static int IsModelSwitch(const QByteArray &mac, const ModelDataInfo &info);
    static int IsModelWlap(const QByteArray &mac, const ModelDataInfo &info);
    static int IsModelNamed(const QByteArray &mac, const ModelDataInfo &info);
    static QString ConvertDispModelName(const ModelDataInfo &info);
    EModelType GetModelType(const QByteArray &mac);
    EModelNo GetModelNo(const QByteArray &mac);
    // The same, from a copy of the device's record (a default one without).
    static EModelType ModelTypeOf(const QByteArray &mac, const ModelDataInfo &info);
    static EModelNo ModelNoOf(const QByteArray &mac, const ModelDataInfo &info);
    static QString TreeDispNameOf(const QByteArray &mac, const ModelDataInfo &info, const QString &label);
    EModelNo GetModelNo(const unsigned char *mac);
    // A device that hangs on the wireless side of one of the maker's access
    // points in the current comparison.
    bool IsWlapTerminal(const QByteArray &mac);

    // ---- Labels ----
    // Each returns true when the stored value changed. The file is rewritten
    // whenever the field was set, also when the setter refused a too long text.
    bool ChangeModelLabel(const QByteArray &mac, const QString &text);
    bool ChangeModelIcon(const QByteArray &mac, const QString &text);
    bool ChangeModelMaker(const QByteArray &mac, const QString &text);
    // Also creates the record when the MAC has none.
    bool ChangeModelName(const QByteArray &mac, const QString &text);
    // Toggles the flag and returns its new value; true without a record.
    bool ChangeModelSnaplShotEnable(const QByteArray &mac);

    QString GetModelLabel(const QByteArray &mac);
    int GetModelLabelInfo(const QByteArray &mac, ModelLabelInfo &info);
    QList<ModelLabelInfo> GetModelLabelInfoList();
    bool GetSnapShotEnable(const QByteArray &mac);

    int SetLabelSettingDefaultModelName(const QByteArray &mac, const QString &name);
    int InitLabelSettingData();
    // Takes any list of comparison entries (GetParentMacAddr, GetPort, GetMacAddr).
    template <class Entry>
    int UpdateModelLabelInfoList(const QList<Entry> &entries)
    {
        QList<LabelPlacement> placements;
        placements.reserve(entries.size());
        for (const Entry &e : entries)
            placements.append({e.GetParentMacAddr(), e.GetPort(), e.GetMacAddr()});
        return UpdateModelLabelPlacements(placements);
    }
    int UpdateModelLabelPlacements(const QList<LabelPlacement> &placements);

    // ---- Label-setting file ----
    // "label_setting.tsl" in the per-user data folder.
    static QString GetLabelSettingFilePath();
    int ReadLabelSettingFile();
    // 0, or kLabelFileWriteError when the file could not be replaced; the old
    // file then stays as it was.
    int SaveLabelSettingFile();
    int ImportLabelSettingFile();
    int ReportLabelSettingFileResult(int code);
    int DeleteLabelSettingFileCaution();

    static bool CheckFileHeader(const QStringList &lines);
    // Whether `bytes` may replace the working file: a label-setting file that
    // the reader takes whole, without a line it would drop, in UTF-8 and not
    // cut off inside its last line.
    static DataFileCheck CheckLabelSettingFile(const QByteArray &bytes);
    // The reader's work on a file's bytes: the records, the result code, and
    // whether every byte was UTF-8.
    static int ParseLabelSettingFile(const QByteArray &bytes, QList<ModelLabelInfo> &list, bool &utf8);
    static bool CheckTypeLine(const QString &line);
    static bool CheckVersionLine(const QString &line);
    // 0 "[FORMAT]", 1 "[USER_SETTING]", 2 another section, 3 a data line.
    static int CheckSectionName(const QString &line);
    static int SetLabelSettingFileData(const QStringList &lines, int first, QList<ModelLabelInfo> &list);
    static bool SetLabelSettingLineData(const QString &line, ModelLabelInfo &info);
    static QString SaveLabelSettingFileFormatSection();
    static QString SaveLabelSettingFileUserSection(QList<ModelLabelInfo> &list);
    // A plain "*.png" file name: no folder part, no "..".
    static bool IsPlainIconName(const QString &name);
    static bool LessByMac(const ModelLabelInfo &a, const ModelLabelInfo &b);

    // ---- Display names ----
    QString GetDispName(const QByteArray &mac);
    QString GetTreeDispName(const QByteArray &mac);

    // What the connection tree shows of a device: the same answers as
    // GetModelType, GetModelNo, GetTreeDispName and the label's snapshot flag
    // (set without a label record; the name only for devices that can become
    // items, kinds 0 to 3), for all of a redraw's devices in one pass
    // under the label and device locks.
    struct TreeFacts
    {
        EModelType type = ModelTypeUnknown;
        EModelNo modelNo = ModelNoNone;
        QString treeName;
        bool snapshotEnabled = true;
    };
    QHash<QByteArray, TreeFacts> GetTreeFacts(const QList<QByteArray> &macs);

private:
    int SetModelDataText(const QByteArray &mac, const QString &text, QString (ModelDataInfo::*get)() const,
                         int (ModelDataInfo::*set)(const QString &));
    bool ChangeLabelText(const QByteArray &mac, const QString &text, QString (ModelLabelInfo::*get)() const,
                         int (ModelLabelInfo::*set)(const QString &));
    int SaveLabelSettingFileLocked();
    bool MoveLabelSettingFileAside(const QString &path);

    // Member order is the lock order: label list, then device list.
    LabelList m_labelList;
    DeviceList m_deviceList;
    OuiTable m_ouiTable;

    std::mutex m_labelMutex;
    std::mutex m_deviceMutex;
    std::mutex m_ouiMutex;

    // Under the label mutex: the file on disk holds something the list does
    // not (never read, unreadable, damaged); the next rewrite keeps it aside.
    bool m_labelFileUnclean = true;

    // ---- Device queries, the record updates they store through, and the
    // workers that run them ----
public:
    using Flag = std::atomic<bool>;

    // The workers' periods. The product keeps the defaults; tests shorten them.
    struct WorkerPeriods
    {
        int commonMs = 10000;
        int detailMs = 3000;
        // Milliseconds per second of the all-device period setting.
        int allSecondMs = 1000;
    };
    void SetWorkerPeriods(const WorkerPeriods &periods);

    // Each reads one device through the facade and stores what it learns.
    // The flags are the calling worker's; either set ends the query after the
    // facade call that is under way. 0 after a full pass, else -1 (MAC not 6
    // bytes, a facade call failed, a flag set); what earlier steps stored stays.
    int GetSwCommonInfo(const Flag *stop, const Flag *restart, QByteArray mac);
    // Fan speeds are asked for fans 1 to this at most: the most fans a Kalvex
    // model carries. A switch that answers every fan number cannot keep the
    // worker asking.
    static constexpr int kMaxFans = 8;
    int GetSwDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac);
    int GetWlapDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac);
    // A Dante device through the facade's Dante getters: the name alone; the
    // full status; the changing values (name, latency, port status) alone.
    int GetDanteCommonInfo(const Flag *stop, const Flag *restart, QByteArray mac);
    int GetDanteDetailInfo(const Flag *stop, const Flag *restart, QByteArray mac);
    int GetDanteDetailInfo2nd(const Flag *stop, const Flag *restart, QByteArray mac);

    // The firmware path: the facade's firmware thread marks the transfer, and
    // the transfer reports its progress (bytes so far, -1 at a failed end) to
    // the device dialog while one is open.
    int SetModelFwUpdateExec(const unsigned char *mac, bool running);
    static int FwUpdateStatusCallback(int status);
    // The dialog's code registers how its progress signal is emitted; the
    // store cannot see the dialog's class.
    using FwStatusEmitter = void (*)(SlaveSettingDialog *dialog, int status);
    static void SetFwStatusEmitter(FwStatusEmitter emitter);

    // Record updates; each returns 0 and signals the window, when the device
    // is the selected one, only after the device-list lock is released.
    // A switch's search reply: model name, system name and port count.
    int SetModelDataInfoList(const NetworkSearchReply &reply);
    int SetModelDataSwDetailInfo(const QByteArray &mac, const QString &systemName, const QString &ipAddress,
                                 const QString &serialNo, const QString &firmRevision, int energySaving,
                                 int fanStatus, const QList<int> &fanRpms, int temperature);
    int SetModelPortInfo(const QByteArray &mac, int portNo, int speed, quint64 txOctets, quint64 rxOctets);
    int SetWlessApInfo(const QByteArray &mac, const WlessApInfo &info);
    int SetModelUpdateTime(const QByteArray &mac);
    int UpdateModelVlanInfo(const QByteArray &mac, const QList<ModelVlanInfo> &list);
    int SetModelPortInfoSfpRecvPortStatus(const QByteArray &mac, int portNo, int status);
    int SetModelPortInfoSfpSendPortStatus(const QByteArray &mac, int portNo, int status);
    // ---- wiring ----
    // The record updates the network manager stores through
    // (CModelInfoTopology.cpp).
    // A connection seen in a search reply; parent and port are not used: the
    // device gets a record, or its record a new update time.
    int SetModelDataInfoList(const QByteArray &parentMac, int port, const QByteArray &mac);
    // The loop state of one port; only the loop trap (code 2) changes it.
    int UpdateModelDataInfoLoopStatus(int code, const QByteArray &mac, int portNo, bool loop);
    // Resets the Dante counters and states, keeping name and product type.
    int ClearDanteInfo(const QByteArray &mac);
    // Names a device as a Dante device: its model name and its Dante device
    // name, and it counts as a Dante device from here on.
    int SetDanteDeviceName(const QByteArray &mac, const QString &name);
    // ---- end wiring ----
    // The Dante record setters; each without a record appends one.
    int SetDanteInfo(const QByteArray &mac, const DanteInfo &info);
    // Everything a full Dante read delivers, in the words of the facade's
    // getters; counters and states not given go back to their defaults. The
    // product type (learnt once by the name job) stays.
    struct DanteReadings
    {
        std::array<int, 4> rxFlow{};        // maximum, number, multicast, unicast
        std::array<int, 4> txFlow{};
        int sampleRate = 0;
        int bitDepth = 0;
        int latency = 0;
        std::array<int, 4> portStatus{};    // tx utilisation, tx errors, rx utilisation, rx errors
        bool muted = false;
        bool clockLocked = true;
        int pullUpDown = -1;
        std::array<int, 5> mode{{-1, -1, 0, -1, 0}};   // mode, primary speed and link, secondary speed and link
    };
    int SetDanteInfo(const QByteArray &mac, const QString &name, const DanteReadings &readings);
    int SetDanteProductType(const QByteArray &mac, const QString &type);
    // Changes the device's Dante record in place, in one step under the
    // record lock, so that a query and an event changing other fields of the
    // same record at the same time both keep their change. `change` must not
    // call back into the store.
    int UpdateDanteInfo(const QByteArray &mac, const std::function<void(DanteInfo &)> &change);
    int SetDanteStatusClear(bool clear);
    bool GetDanteStatusClear() const { return m_danteStatusClear.load(std::memory_order_relaxed); }

    // ---- records ----
    // The record updates of the terminal reconciliation, the address job and
    // the connection tree. An end device or a connection: a new record, or
    // the update time of the known one.
    int SetModelDataInfoList(const TermConnectInfo &term);
    int SetModelDataIpAddr(const QByteArray &mac, const QString &address);
    int SetModelDetailInfo(const QByteArray &mac, const ModelDetailInfo &detail);
    // The serial number alone, in one step under the record lock, so that a
    // common-information update in between is not undone.
    int SetModelDataSerialNo(const QByteArray &mac, const QString &serial);
    // ---- end records ----

    // Worker control from the window.
    int StartAllThread();
    int UpdateSelectModelInfo();
    int NotifyUpdateInformationDevice();
    int RestartModelDetailInfoUpdateThread();
    int CancelModelCmnDetailInfoUpdateThread();
    int CancelModelConnectModelUpdateThread();
    int NotifyAllUpdateIntervalChange();
    int NotifyNetworkIFChange();
    int EndAllThread();
    // Deletes the workers that have ended; true once all are gone (mask 0x7F).
    bool IsFinishAllThread();

    // The Dante name jobs' list: at most one job per MAC, a finished one kept
    // until the controller worker deletes it.
    bool IsFinishDanteDevNameUpdateThread();
    // Whether a Dante name job is listed; and the wake-up of the controller
    // worker, due whenever a job is listed.
    bool HasDanteDevNameJobs();
    void WakeThreadController();
    // Lists a started name job and wakes the controller, which deletes the
    // job once it has ended. The name job's start (one job per MAC) hands
    // each job it creates here.
    void ListDanteDevNameJob(CModelWorkerThread *job);
    // One name job per MAC: none while one is listed, and none once one has
    // learnt the device's name. A job that could not name the device (the
    // Dante browser did not know it yet) is tried again only once the
    // browser knows the MAC.
    int StartDanteDevNameUpdateThread(const QByteArray &mac);
    // The user's refresh of a switch: a fresh name job for each of its Dante
    // end devices, whose names may have changed since.
    int UpdateDanteTermDevName(const QByteArray &switchMac);
    // Called by a name job at its end: whether it learnt the name.
    void NoteDanteDevNameJobEnd(const QByteArray &mac, bool named);
    int StopRequestDanteDevNameUpdateThread();
    int TerminateDanteDevNameUpdateThread();

private:
    class WorkerThreads;
    struct WorkerThreadsDeleter
    {
        void operator()(WorkerThreads *workers) const;
    };
    WorkerThreads *NewWorkerThreads();
    int SetModelPortInfoSfpStatus(const QByteArray &mac, int portNo, int status, bool receive);

    // After the device mutex in the lock order.
    std::mutex m_danteNameMutex;
    QList<CModelWorkerThread *> m_danteNameJobs;   // under m_danteNameMutex
    // Under m_danteNameMutex: the MAC of each listed name job and the set of
    // them; the MACs whose job learnt the name, and those whose job ended
    // without it.
    QHash<CModelWorkerThread *, QByteArray> m_danteNameJobMac;
    QSet<QByteArray> m_danteNameJobMacs;
    QSet<QByteArray> m_danteNamedMacs;
    QSet<QByteArray> m_danteUnnamedMacs;
    std::atomic<bool> m_danteStatusClear{false};
    // Last member: the workers are stopped and deleted before anything they use.
    std::unique_ptr<WorkerThreads, WorkerThreadsDeleter> m_workers{NewWorkerThreads()};
};
