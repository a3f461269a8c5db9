#pragma once

#include "CompareMatchInfo.h"
#include "IMainWindow.h"
#include "NetworkIFInfo.h"
#include "ui_VRDmonitor.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QNetworkConfiguration>
#include <QNetworkInterface>
#include <mutex>

class QLocalServer;
class QTreeWidgetItem;

// The main window. It serves the lower layers through IMainWindow; the values
// worker threads read are members guarded by m_shareMutex and handed out as
// copies.
class VRDmonitor : public QMainWindow, public IMainWindow
{
    Q_OBJECT

public:
    explicit VRDmonitor(QWidget *parent = nullptr);
    ~VRDmonitor() override;

    CModelInfo *GetModelInfo() override { return nullptr; }
    CNetworkController *GetNetworkController() override { return nullptr; }
    CNetworkManager *GetNetworkManager() override { return nullptr; }
    CSnapshot *GetSnapshot() override { return nullptr; }

    QByteArray GetNetworkIFDeviceName() override;
    int GetNetworkIFMacAddress(QByteArray &mac) override;
    int GetNetworkIFMacAddressRaw(unsigned char *mac) override;
    QByteArray GetSelectMACAddress() override;

    int GetMoniTimeIntSlave() override;
    int GetMoniNumTimeLossDetectSlave() override;
    int GetMoniTimeIntTermInfo() override;

    SlaveSettingDialog *GetSlaveSettingDialog() override { return nullptr; }

    // The first geometry, once after show(): never smaller than 1200 x 700.
    int ApplyWindowGeometry();

    int readSettings();
    int writeSettings();
    bool GetCompTargetDevice() const { return m_compTargetDevice; }

signals:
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

private slots:
    void slotConnectionEstablished();

private:
    Ui::VRDmonitorClass ui;

    QLocalServer *m_localServer = nullptr;
    QByteArray m_geometry;
    QByteArray m_windowState;
    QByteArray m_savedNetworkIF;
    bool m_compTargetDevice = true;
    // Leaf lock of the members worker threads read; std::mutex so that the
    // thread sanitizer sees it.
    std::mutex m_shareMutex;
    QByteArray m_networkIFDeviceName;
    QByteArray m_networkIFMacAddress;
    QByteArray m_selectMACAddress;
    int m_moniTimeIntSlave = 3;
    int m_moniNumTimeLossDetectSlave = 3;
    int m_moniTimeIntTermInfo = 1800;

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
    int SetTreeItemConnectCount(QTreeWidgetItem *item, const QList<CompareMatchInfo> &entries);
    int ClearTreeItemAll();
    int ResetTreeItemFont(QTreeWidgetItem *item, QTreeWidgetItem *target);
    int SetTreeItemBold(QTreeWidgetItem *item, QTreeWidgetItem *previous);
    QString GetModelIconPath(const QByteArray &mac);

    // What the tree needs of the selection, the reference node and the
    // device table; minimal until those views are built.
    bool IsDispConnectDevice(const QByteArray &mac, int status);
    bool IsKalvexModel(const QByteArray &mac);
    bool IsDanteDevice(const QByteArray &mac);
    QByteArray GetMACAddressSelectTree();
    void SetSelectMACAddress(const QByteArray &mac);
    int SelectTree(const QByteArray &mac, bool notify);
    int NotifyTreeNotSelect();
    int DispNoSelectTree();
    int InitReferenceNode();
    QByteArray GetMACAddressNearReferenceNode();
    int RemoveSnapshotFile();
    int DispMessageQuestion(const QString &text);

public slots:
    void configurationAdded(const QNetworkConfiguration &configuration);
    void configurationRemoved(const QNetworkConfiguration &configuration);
    void configurationChanged(const QNetworkConfiguration &configuration);
    void on_comboBoxNetworkIF_currentIndexChanged(int index);
    void on_comboBoxNetworkIF_activated(int index);
    void updateIpAddrDisp();
    void updateNetworkState();

private:
    int m_networkIFIndex = -1;
    QByteArray m_prevNetworkIFMacAddress;
    // An adapter change or question is under way; changes of the adapter set
    // that arrive meanwhile (the boxes run nested event loops) are done once
    // it is over instead of inside it.
    bool m_networkIFChangeBusy = false;
    bool m_networkIFChangePending = false;
    // The window's refresh lock, GUI thread only.
    std::mutex m_mutex;
    QList<QByteArray> m_treeMacAddressList;
    QTreeWidgetItem *m_restoreTreeItem = nullptr;
    QTreeWidgetItem *m_boldTreeItem = nullptr;
    QByteArray m_dispMacAddress;
    // ---- end tree ----
};
