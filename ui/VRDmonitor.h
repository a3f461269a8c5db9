#pragma once

#include "BasicSettingLimits.h"
#include "CaptureLossHistory.h"
#include "CModelInfo.h"
#include "CompareMatchInfo.h"
#include "IMainWindow.h"
#include "MacPortInfo.h"
#include "NetworkIFInfo.h"
#include "PortPositionTable.h"
#include "ReferenceNodeInfo.h"
#include "RefreshGuard.h"
#include "TreeEntries.h"
#include "ui_VRDmonitor.h"

struct DataFileCheck;
enum class RegularFileError;

#include <QByteArray>
#include <QElapsedTimer>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QSet>
#include <QList>
#include <QMainWindow>
#include <QNetworkConfigurationManager>
#include <QNetworkInterface>
#include <QPixmap>
#include <QRect>
#include <QProcess>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

class CModelInfo;
class DanteInfo;
class CNotifyAddrChangeThread;
class CNetworkController;
class CNetworkManager;
class CSnapshot;
class QCheckBox;
class QCloseEvent;
class QColor;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLocalServer;
class QProcess;
class QTableWidgetItem;
class QTreeWidgetItem;

// The main window and the owner of everything below it: the device access
// facade, the device store, the network state manager and the snapshot. It
// serves the lower layers through IMainWindow; the values worker threads read
// are members guarded by m_shareMutex and handed out as copies.
class VRDmonitor : public QMainWindow, public IMainWindow
{
    Q_OBJECT

public:
    // The program's window, on the real device access facade.
    explicit VRDmonitor(QWidget *parent = nullptr);
    // The same window on another facade (tests put a scripted one here). The
    // window owns it from here on.
    explicit VRDmonitor(std::unique_ptr<CNetworkController> facade, QWidget *parent = nullptr);
    ~VRDmonitor() override;

    CModelInfo *GetModelInfo() override { return m_modelInfo.load(); }
    CNetworkController *GetNetworkController() override { return m_networkController.get(); }
    CNetworkManager *GetNetworkManager() override { return m_networkManager.load(); }
    CSnapshot *GetSnapshot() override { return m_snapshot.load(); }

    QByteArray GetNetworkIFDeviceName() override;
    int GetNetworkIFMacAddress(QByteArray &mac) override;
    int GetNetworkIFMacAddressRaw(unsigned char *mac) override;
    QByteArray GetSelectMACAddress() override;
    // GUI thread only.
    void SetSelectMACAddress(const QByteArray &mac);

    int GetMoniTimeIntSlave() override;
    int GetMoniNumTimeLossDetectSlave() override;
    int GetMoniTimeIntTermInfo() override;
    bool GetCompTargetDevice() const { return m_compTargetDevice; }

    SlaveSettingDialog *GetSlaveSettingDialog() override;
    void RefreshNetworkIFMacAddress() override;
    // Any thread; the notice changes in the GUI thread (VRDmonitorCaptureNotice.cpp).
    void ReportCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason) override;
    // The notice's text while the capture cannot open; empty when it can.
    QString CaptureNotice() const { return m_captureNotice; }
    static QString CaptureNoticeText(CaptureProblem problem, const QByteArray &device, const QString &reason);
    // The history row of a capture that was lost and came back.
    static QString CaptureLossText(const CaptureLossHistory::Loss &loss);
    // The device dialog while it runs, null once its modal run has returned
    // and before it is deleted. Takes the dialog's own type so that the
    // window can reach it as a QObject without knowing the class.
    template <class Dialog>
    void SetSlaveSettingDialog(Dialog *dialog)
    {
        static_assert(std::is_base_of<QObject, Dialog>::value, "the device dialog is a QObject");
        SetSlaveSettingDialogObject(dialog, dialog);
    }
    void SetSlaveSettingDialog(std::nullptr_t) { SetSlaveSettingDialogObject(nullptr, nullptr); }
    // The same with the dialog's QObject given apart; `dialog` is only
    // compared, never used.
    void SetSlaveSettingDialogObject(SlaveSettingDialog *dialog, QObject *object);
    // What the device store calls from the firmware thread with a progress
    // value: emits the dialog's progress signal only while that dialog is
    // still the running one, so a value never reaches a destroyed dialog.
    static void EmitFwUpdateStatus(SlaveSettingDialog *dialog, int status);

    // ---- The panel area's start-up look (VRDmonitorImages.cpp) ----
    static constexpr int kPanelPorts = 28;
    int InitTabWidgetSlaveImage();
    int InitWidgetDANTEImage();
    // The style of a device table cell widget: white 9-point text and, with
    // `background`, the colour behind it.
    static int SetWidgetStyleSheet(QWidget *widget, bool background, QColor color);
    // Appends the bandwidth tab as the second tab; VRD_ERR_NOT_FOUND and
    // nothing else unless the tab widget holds exactly one tab.
    int AddTabBandwidthUsage();
    void HidePortStateLabels();
    void HideBandwidthUsageLabels();

    // The first geometry, once after show(): never smaller than 1200 x 700.
    int ApplyWindowGeometry();

    int StartMonitoring();
    int init();
    int readSettings();
    int writeSettings();
    // A Yes/No question; QMessageBox::Yes or QMessageBox::No.
    int DispMessageQuestion(const QString &text);

    // How long closing waits for every worker to end.
    static constexpr int kCloseWaitMs = 3000;
    static constexpr int kClosePollMs = 100;
    // The end mask once every group has reported its end: model store 0x1,
    // device access 0x10, network manager 0x100, snapshot 0x1000.
    static constexpr int kAllThreadsEnded = 0x1111;
    // The whole exit's bound, from the first stop request: closing waits
    // kCloseWaitMs of it, the destructor the rest. What still runs then is
    // left to the process end, undeleted.
    static constexpr int kExitWaitMs = 6000;

signals:
    void quit();
    void NotifyDetailDevInfoUpdate() override;
    void NotifyNetworkStateUpdate() override;
    void NotifyConnectPortInfoUpdate() override;
    void NotifyDANTEInfoUpdate() override;
    void NotifyWirelessAPInfoUpdate() override;
    void NotifySnapshotFileSaveComplete() override;
    void NotifyNotifyMessageDispRequest() override;
    void NotifyHistoryMessageDispRequest() override;
    void NotifyListUpdateRequest() override;
    void NotifyIpAddrTebleUpdate() override;

    // ---- messages ----
    // The message area (VRDmonitorNotifications.cpp), the event texts
    // (VRDmonitorEventMessage.cpp) and the basic settings command
    // (VRDmonitorBasicSetting.cpp).
public:
    int InitMessageTable();
    int ClearMessageTable();
    int DispHisotryMessage();
    bool IsCautionColor(int code, QColor &colour);
    // The row text of an entry in `text` (left alone for a code without
    // one); returns whether a notification row is shown for it.
    bool ConvertEventMessage(QString &text, int code, const QByteArray &mac, const QList<int> &ports,
                             const MacPortInfo &macPort, int queue, const QString &entryText);
    bool IsDispMessageTarget(const QByteArray &mac);

public slots:
    void on_pushButtonNotify_clicked(bool on);
    void on_pushButtonHistory_clicked(bool on);
    void on_pushButtonAllDeleteHistory_clicked();
    void basicSettingClicked();
    // ---- end messages ----

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void slotConnectionEstablished();
    void completeSnapshotFileSave();

    // ---- Refresh slots of the views ----
    void updateDetailDevInfo();
    void updateConnectPortInfo();
    void updateDANTEInfo();
    void updateWirelessAPInfo();
    void requestNotifyMessageDisp();
    void requestHistoryMessageDisp();
    void requestListUpdate();

private:
    // Replaces the working snapshot file with a complete copy of `source`,
    // once the copy proved to be a whole snapshot file; else `why` (when
    // given) says what is wrong, and the working file stays as it is.
    bool CopySnapshotFile(const QString &source, const QString &target, QString *why = nullptr);
    // The check and the copy of Open, the start-up argument and Import: one
    // read of `source` (a regular file within `maxBytes`), `check` on those
    // very bytes, then an atomic replacement of `working`.
    bool ReplaceWorkingFile(const QString &source, const QString &working, qint64 maxBytes,
                            DataFileCheck (*check)(const QByteArray &), const QString &wrongKind, QString &why);
    QString ReadProblemText(RegularFileError error, qint64 maxBytes);
    QString CheckProblemText(const DataFileCheck &check, const QString &wrongKind);
    // At start: a working file that cannot be read is renamed out of the way,
    // so that nothing overwrites it and the next start does not stumble on it
    // again, and the user is told where it went.
    void SetUnreadableFileAside(const QString &path, const QString &why, const QString &text);
    // The settings store's own files, looked at before the store opens them;
    // `tell`: with a message (not while the window ends).
    void SetUnreadableSettingsAside(bool tell);

    void Construct();
    // Every owner's stop requests, the facade's cancel first; repeated calls
    // send them again, which the owners accept.
    void RequestStopAllThreads();
    // One pass over the four groups: ORs the end bit of each that has ended.
    int PollThreadsEnded(int mask);

    Ui::VRDmonitorClass ui;

    // Declared before the facade so that it outlives the facade's threads,
    // which read the adapter through the window to the end.
    std::mutex m_shareMutex;                   // leaf lock of the members below
    QByteArray m_networkIFDeviceName;
    QByteArray m_networkIFMacAddress;
    QByteArray m_selectMacAddress;
    int m_moniTimeIntSlave = kMoniTimeIntSlaveLimit.defaultValue;
    int m_moniNumTimeLossDetectSlave = kMoniNumTimeLossDetectSlaveLimit.defaultValue;
    int m_moniTimeIntTermInfo = kMoniTimeIntTermInfoLimit.defaultValue;
    SlaveSettingDialog *m_slaveSettingDialog = nullptr;
    QObject *m_slaveSettingDialogObject = nullptr;
    // Held while a progress value is emitted on the dialog, and while the
    // dialog pointer is changed, so that no emit is under way when the
    // dialog goes.
    std::mutex m_fwStatusMutex;

    // Built first and ended last: everything below calls it.
    std::unique_ptr<CNetworkController> m_networkController;

    QLocalServer *m_localServer = nullptr;
    QProcess *m_processDANTE = nullptr;
    QProcess *m_processNetworkSetting = nullptr;
    QProcess *m_processWebSetting = nullptr;
    // Keeps the refresh slots from running inside one another (GUI thread only).
    RefreshGuard m_refreshGuard;
    // Source of the adapter-set change signals.
    QNetworkConfigurationManager m_configManager;
    QString m_lastFolder;
    QByteArray m_geometry;
    QByteArray m_windowState;
    bool m_compTargetDevice = kCompTargetDeviceDefault;
    QByteArray m_savedNetworkIF;
    QString m_savedNetworkIFName;   // capture device name; empty in older files
    QByteArray m_prevNetworkIFMacAddress;
    QString m_prevNetworkIFDeviceName;
    int m_networkIFIndex = -1;

    // Set in the constructor before any thread starts; cleared just before
    // each is deleted, so a late caller finds null instead of a dead object.
    std::atomic<CModelInfo *> m_modelInfo{nullptr};
    std::atomic<CNetworkManager *> m_networkManager{nullptr};
    std::atomic<CSnapshot *> m_snapshot{nullptr};

    // closeEvent has stopped the workers and accepted.
    bool m_closeDone = false;
    // Runs from the first stop request on.
    QElapsedTimer m_exitClock;
    std::unique_ptr<CNotifyAddrChangeThread> m_addrChangeThread;
    static void LeaveToExit(void *object);

    // The capture notice (GUI thread only): empty while the capture opens.
    void ShowCaptureProblem(CaptureProblem problem, const QByteArray &device, const QString &reason);
    QString m_captureNotice;
    QDateTime m_captureNoticeTime;
    CaptureLossHistory m_captureLosses;

    // The bandwidth tab: null while it does not exist.
    QWidget *m_bandwidthTabPage = nullptr;
    QLabel *m_bandwidthPanelLabel = nullptr;
    std::array<QLabel *, kPanelPorts> m_bandwidthUsageLabels{};

    // ---- tree ----
    // The capture adapter: the list of adapters, the tool-bar combo box, the
    // user's change and the reselection when the PC's adapters change.
public:
    QList<NetworkIFInfo> UpdateNetworkIFList(const QList<QNetworkInterface> &interfaces);
    bool IsAddNetworkIFComboBox(const QNetworkInterface &networkInterface);
    int SetNetworkIFComboBox(const QList<NetworkIFInfo> &list);
    bool IsChangeNetworkIFComboBox();
    int ProcChangeNewtworkIF(int index, const QByteArray &mac);
    int ProcUpdateNetworkIF(int index, const QByteArray &mac);
    int ProcChangeSelectNetworkIF(int index, const QByteArray &unused);
    int RestoreSelectStateNetworkIFComboBox(const QList<NetworkIFInfo> &list);
    int ProcNetworkIFConfigurationChange(const QNetworkConfiguration &configuration);

    // The connection tree, rebuilt from the comparison result.
    int ProcTreeDisp(const QByteArray &referenceMac, QList<CompareMatchInfo> list, const QByteArray &restoreMac);
    int DispTree(const QByteArray &referenceMac, QList<CompareMatchInfo> list, const QByteArray &restoreMac);
    QTreeWidgetItem *CreateTreeItemTop(QTreeWidgetItem *parent, const QByteArray &mac, const QByteArray &restoreMac);
    int CreateTreeItemChildren(QTreeWidgetItem *item, const QByteArray &mac, const QList<CompareMatchInfo> &list,
                               const QByteArray &restoreMac);
    int GetTreeChildrenCount(const QByteArray &nodeMac, const QByteArray &childMac,
                             const QList<CompareMatchInfo> &list);
    QTreeWidgetItem *CreateTreeItem(QTreeWidgetItem *parent, const QByteArray &mac, int status,
                                    const QByteArray &restoreMac);
    int GetAbnormalIconTypeIsAbnormalChildren(const QByteArray &mac);
    QIcon CreateIconAbonormalDevice(const QByteArray &mac, int mark);
    int SetTreeItemConnectCount(QTreeWidgetItem *item, const TreeEntries &entries);
    int ClearTreeItemAll();
    int ResetTreeItemFont(QTreeWidgetItem *item, QTreeWidgetItem *target);
    int SetTreeItemBold(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    QString GetModelIconPath(const QByteArray &mac);
    // The icon of a device without a model number, in the program folder's
    // icon folder whatever the working folder.
    static QString DefaultModelIconPath();

    int RemoveSnapshotFile();

    // ---- snapshot and label-file commands, outside programs ----
    // The snapshot-save guard of the commands that must not run beside a
    // save: 0 go on (no save runs, or the user let it be stopped), 1 the user
    // declined, -1 the save did not end within kSaveEndWaitMs. With
    // `waitForEnd` the stopped save is waited for and its completion run
    // before this returns, so that nothing writes the snapshot file any more.
    int ConfirmStopSnapshotSave(bool waitForEnd);
    static constexpr int kSaveEndWaitMs = 3000;
    // The switch-series check of Snap and Save As: false, after the message,
    // while no switch of the VRD1 series has been seen.
    bool CheckVrd1SeriesForSnapshot();
    int startDANTEController();
    static int GetVersionInfo(struct ModuleVersionInfo &info);

public slots:
    void on_pushButtonSnap_clicked();
    void NewClicked();
    void OpenClicked();
    void SaveAsClicked();
    void ImportClicked();
    void ExportClicked();
    void on_pushButtonDANTE_clicked();
    void on_pushButtonDANTEController_clicked();
    void on_pushButtonWebSetting_clicked();
    void processErrorDANTE(QProcess::ProcessError error);
    void setIPAddressMenuClicked();
    void aboutMenuClicked();
    void aboutLegalClicked();

private:
    void ConnectFileCommands();
    void ConnectProgramCommands();
    // The start folder of the file dialogs: the last file's folder, the
    // documents folder at first.
    QString LastFileFolder();
    void WarnFileCommand(const QString &text, const QString &detail = QString());
public:
    // ---- end snapshot and label-file commands ----

public slots:
    void configurationAdded(const QNetworkConfiguration &configuration);
    void configurationRemoved(const QNetworkConfiguration &configuration);
    void configurationChanged(const QNetworkConfiguration &configuration);
    void on_comboBoxNetworkIF_currentIndexChanged(int index);
    void on_comboBoxNetworkIF_activated(int index);
    void updateIpAddrDisp();
    void updateNetworkState();

private:
    // An adapter change or question is under way; changes of the adapter set
    // that arrive meanwhile (the boxes run nested event loops) are done once
    // it is over instead of inside it.
    bool m_networkIFChangeBusy = false;
    bool m_networkIFChangePending = false;
    QList<QByteArray> m_treeMacAddressList;
    QTreeWidgetItem *m_restoreTreeItem = nullptr;
    QTreeWidgetItem *m_boldTreeItem = nullptr;
    QByteArray m_dispMacAddress;
    // What one build asks of the stores, asked once per device: a large
    // network is drawn without scanning the lists again for every entry.
    // Filled and emptied by DispTree.
    int TreeKind(const QByteArray &mac);
    TreeEntries TreeConnectInfo(const QByteArray &mac);
    QIcon TreeModelIcon(const QByteArray &mac);
    QString ModelIconPath(const QByteArray &mac);
    static QString IconPathOfModelNo(int modelNo);
    // Display name and label snapshot flag, from the build's one look at the
    // store (CModelInfo::GetTreeFacts).
    QString TreeDispName(const QByteArray &mac);
    bool TreeSnapshotEnabled(const QByteArray &mac);
    // The one item builder of the top node and the children: text, MAC and
    // re-select check; the icon of the marks of the device's own children;
    // the count and the placing.
    QTreeWidgetItem *NewTreeItem(QTreeWidgetItem *parent, const QByteArray &mac, const QByteArray &restoreMac);
    void SetTreeItemChildrenIcon(QTreeWidgetItem *item, const QByteArray &mac);
    void PlaceTreeItem(QTreeWidgetItem *item, const QByteArray &mac, bool counted);
    bool m_treeBuilding = false;
    QHash<QByteArray, CModelInfo::TreeFacts> m_treeFacts;
    QHash<QByteArray, int> m_treeKinds;
    QHash<QByteArray, TreeEntries> m_treeChildren;   // the build's list, by parent
    QHash<QByteArray, TreeEntries> m_treeConnects;   // the manager's entries, by parent
    QHash<QString, QIcon> m_treeIcons;
    QHash<QByteArray, QString> m_treeIconPaths;
    QHash<int, QString> m_treeIconPathsOfNo;
    QSet<QByteArray> m_treePlaced;                               // m_treeMacAddressList as a set
    // ---- end tree ----

    // ---- selection ----
public:
    // The reference node: the switch the tree is drawn from.
    QList<ReferenceNodeInfo> UpdateReferenceNodeList(const QList<CompareMatchInfo> &list);
    int SetReferenceNodeComboBox(const QList<ReferenceNodeInfo> &list);
    int RestoreSelectStateReferenceNodeComboBox(const QList<ReferenceNodeInfo> &list);
    QByteArray GetMACAddressNearReferenceNode();
    QByteArray GetMACAddressReferenceNode(int index);
    int InitReferenceNode();

    // The device selected in the tree.
    int ProcUnknownVRDSeries(const QString &message);
    int SelectTree(const QByteArray &mac, bool notify);
    bool IsLackDevice(const QByteArray &mac);
    QByteArray GetMACAddressSelectTree();
    int NotifyTreeNotSelect();
    int UpdateInformationDeviceSelectTree();

    // The devices on the selected switch or access point.
    int InitConnectDeviceTable();
    int ControlShowConnectDevice(bool show);
    int DispConnectDeviceInfo(const QByteArray &mac);
    int DispListConnectDevice(const QByteArray &parentMac);
    int ClearConnectDeviceTable();
    QComboBox *AddIconKindComboBox(const QString &iconFile, const QByteArray &mac, bool coloured, const QColor &colour);
    QWidget *AddSnapshotCheckBox(const QByteArray &mac, bool checked, bool coloured, const QColor &colour,
                                 bool enabled);
    int ChangeSnapshotUse(const QByteArray &mac, QCheckBox *box);
    int RedisplaySnapshotChange();
    bool IsDispConnectDevice(const QByteArray &mac, int status);
    bool IsChangeColorConnectDevice(const QByteArray &mac, bool snapshotUse, int status, QColor &colour);
    static QColor GetUnknownDeviceColor();
    bool IsKalvexModel(const QByteArray &mac);
    bool IsDanteDevice(const QByteArray &mac);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The detail text of the selected device, and the nothing-selected state.
    int DispDetailInfoDevice(const QByteArray &mac, bool notify);
    QString CreateInfoSwitchDevice(const QByteArray &mac);
    QString CreateInfoDanteDevice(const QByteArray &mac);
    QString CreateInfoOtherDevice(const QByteArray &mac);
    QString CreateLineLabel(const QString &value);
    QString CreateLineModelName(const QString &value);
    QString CreateLineComment(const QString &value);
    QString CreateLineMaker(const QString &value);
    QString CreateLineMacAddress(const QString &value);
    QString CreateLineSnapshot(bool snapshotUse);
    QString CreateLinePowerSaving(int modelNo, int value);
    int ClearDetailInfoDevice();
    int ClearDevicePanelImage(int tab);
    int DispNoSelectTree();
    // The device area as at start, the tree left as it is.
    int DispNoSelectDevice();

    // What the selection asks of the panels and the message views.
    int ClearTabBandwidthUsage();
    int RedrawDevicePanel(int tab);
    int DispDevicePanelImage(const QByteArray &mac, int tab);
    int DispDeviceDANTEPanel();
    int DispDANTEInfo(const QByteArray &mac, const DanteInfo &info);
    int DispNotifyMessage();
    int UpdateHistoryMessage();
    int ControlShowMessageArea(bool area, bool show);
    // The capture notice in row 0 when there is one; the rows it took.
    int PutCaptureNoticeRow();

protected:
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    void on_comboBoxReferenceNode_currentIndexChanged(int index);
    void on_treeWidget_itemSelectionChanged();
    void on_treeWidget_currentItemChanged(QTreeWidgetItem *pNowItem, QTreeWidgetItem *pPreItem);
    void on_pushButtonRefresh_clicked();
    // Opens the selected switch's settings dialog (VRDmonitorDeviceSettings.cpp).
    void on_pushButtonBaseSetting_clicked();
    void on_tableWidget_itemChanged(QTableWidgetItem *item);
    void on_tableWidget_itemClicked(QTableWidgetItem *item);
    void on_tableWidget_currentCellChanged(int nowRow, int nowClm, int preRow, int preClm);

private:
    // Called by the selection slot only. Not a slot: the tree's own
    // itemChanged signal (fonts and texts set inside the refresh) must not reach it.
    void on_treeWidget_itemChanged(QTreeWidgetItem *item, int column);
    // Connected per cell widget, with the widget that sent.
    void on_comboBoxKindIcon_currentIndexChanged(QComboBox *box, int index);
    void on_checkboxSnapshotUse_btnClicked(QCheckBox *box);

    QByteArray m_referenceNodeMacAddress;
    int m_currentPanelTab = 0;
    int m_tableCurrentRow = -1;
    int m_tableCurrentColumn = -1;
    // Refreshes held back while the user types in a cell of the table (a
    // refill would drop the typed text): 1 network state, 2 the table.
    int m_heldTableRefresh = 0;
public:
    // True, and the refresh noted for later, while a cell is being edited.
    bool HoldRefreshWhileEditing(int refresh);
private:
    // ---- end selection ----

    // ---- front panel (VRDmonitorFrontPanel.cpp, VRDmonitorBandwidth.cpp) ----
    // The selected switch or access point as its front panel, with an image
    // over every port: link state on tab 0, traffic level on tab 1. Image
    // paths are full resource paths; an empty path means no image.
public:
    QString GetPanelImagePath(const QByteArray &mac);
    static QString GetPanelImagePathOfModel(int model);
    static PortPointRows GetPortPositionTable(int model);
    // A null rectangle for a model outside 1 to 12, a port outside 1 to 28
    // or a port beyond the model's rows.
    static QRect GetPortImageRect(int model, int port);
    static bool IsFullSizePortImage(int model);
    static bool IsPortFacingDown(int model, int port);
    static bool IsPortFacingUp(int model, int port);
    static bool IsPortImageVisible(int speed, bool loop);
    static QString GetAbnormalImagePath(int model, int port);
    static QString GetWarningImagePath(int model, int port);
    static QString GetLinkSpeedImagePath(int speed, int model, int port);
    static QPixmap RotatePortPixmap(const QPixmap &pixmap, int model, int port);
    static QPixmap GetPortStatePixmap(int port, int speed, bool loop, int sfpRecv, int sfpSend, int model);
    int SetPortStateImageSwitch(const QList<ModelPortInfo> &ports, int model);
    int SetPortStateImageWlap(const QList<ModelPortInfo> &ports, const WlessApInfo &radios);
    int DispPortState(const QByteArray &mac);
    int DispDevicePanel(const QByteArray &mac);
    // The bandwidth tab.
    int DispBandwidthUsage(const QByteArray &mac);
    int SetBandwidthUsageImage(const QList<ModelPortInfo> &ports, int model);
    static QPixmap GetBandwidthPortPixmap(int port, int speed, bool loop, int sfpRecv, int sfpSend, int level,
                                          int model);
    static QString GetBandwidthImagePath(int level, int speed, int model, int port);
    static QString GetSfpBandwidthMiniImagePath(int level);
    static QString GetSfpBandwidthImagePath(int level);
    int GetCurrentPanelTab() const { return m_currentPanelTab; }

public slots:
    void on_tabWidgetSlaveImage_currentChanged(int index);

private:
    QLabel *PortStateLabel(int port);
    std::array<QLabel *, kPanelPorts> m_portStateLabels{};
    // ---- end front panel ----

    // ---- Dante panel (VRDmonitorDantePanel.cpp) ----
    // The selected Dante device's status; DispDeviceDANTEPanel and
    // DispDANTEInfo above bring it to the front. Counts a device reports
    // below 0 show as 0, never as a wrapped unsigned number.
public:
    int ClearDANTEInfo();
    static int DanteFlowCount(int count);
    static int DanteFreeFlowCount(int max, int multicast, int unicast);
    static QString DanteDataText(int sampleRate, int bitDepth, int latency);
    static QString DantePullUpDownText(int code);
    static QString DanteUtilizationText(int bytesPerSecond);
    static QString DanteLinkImagePath(int speed);
    static QString DanteNodeModeImagePath(int mode, int secondaryLink);

public slots:
    void on_pushButtonClear_clicked();
    void on_pushButtonClear_pressed();
    void on_pushButtonClear_released();

private:
    void InitDanteClearButton();
    void DispDanteFlows(QLabel *maxLabel, QLabel *unicastLabel, QLabel *multicastLabel, QLabel *freeLabel,
                        QPaintLabel *bar, int max, int multicast, int unicast);
    // ---- end Dante panel ----
};
