/*
 * Stands in for the main window: code under test calls the IMainWindow getters, and a test feeds
 * them through the matching setters. Object pointers are plain members answered inline, while the
 * adapter, MAC and timing values go through a mutex in the source file. Notifications called
 * through the interface come out as Qt signals.
 */
#pragma once

#include "IMainWindow.h"

#include <QObject>
#include <mutex>

// The window seam for tests: a test sets the adapter, the selected MAC, the
// basic settings and the owned objects, and watches the notification signals
// with QSignalSpy. Constructing one makes it the process-wide window.
class FakeMainWindow : public QObject, public IMainWindow
{
    Q_OBJECT

public:
    FakeMainWindow();
    ~FakeMainWindow() override;

    // These pointers are stored without the mutex and are not deleted here, so set them before
    // other threads ask and keep the objects alive while they are in use.
    void SetModelInfo(CModelInfo *p) { m_modelInfo = p; }
    void SetNetworkController(CNetworkController *p) { m_networkController = p; }
    void SetNetworkManager(CNetworkManager *p) { m_networkManager = p; }
    void SetSnapshot(CSnapshot *p) { m_snapshot = p; }
    void SetSlaveSettingDialog(SlaveSettingDialog *p) { m_slaveSettingDialog = p; }

    void SetNetworkIF(const QByteArray &deviceName, const QByteArray &mac);
    void SetSelectMACAddress(const QByteArray &mac);
    void SetBasicSettings(int moniTimeIntSlave, int moniNumTimeLossDetectSlave, int moniTimeIntTermInfo);

    CModelInfo *GetModelInfo() override { return m_modelInfo; }
    CNetworkController *GetNetworkController() override { return m_networkController; }
    CNetworkManager *GetNetworkManager() override { return m_networkManager; }
    CSnapshot *GetSnapshot() override { return m_snapshot; }

    QByteArray GetNetworkIFDeviceName() override;
    int GetNetworkIFMacAddress(QByteArray &mac) override;
    int GetNetworkIFMacAddressRaw(unsigned char *mac) override;
    QByteArray GetSelectMACAddress() override;
    int GetMoniTimeIntSlave() override;
    int GetMoniNumTimeLossDetectSlave() override;
    int GetMoniTimeIntTermInfo() override;
    SlaveSettingDialog *GetSlaveSettingDialog() override { return m_slaveSettingDialog; }

signals:
    // Being signals that override the interface's virtuals, these get their bodies from moc; a
    // call through an IMainWindow pointer is therefore an emit.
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

private:
    // Guards the three byte arrays and the three integers below, not the pointers.
    std::mutex m_mutex;
    CModelInfo *m_modelInfo = nullptr;
    CNetworkController *m_networkController = nullptr;
    CNetworkManager *m_networkManager = nullptr;
    CSnapshot *m_snapshot = nullptr;
    SlaveSettingDialog *m_slaveSettingDialog = nullptr;
    QByteArray m_deviceName;
    QByteArray m_mac;
    QByteArray m_selectMac;
    // In force until SetBasicSettings replaces all three together.
    int m_moniTimeIntSlave = 3;
    int m_moniNumTimeLossDetectSlave = 3;
    int m_moniTimeIntTermInfo = 1800;
};
