#pragma once

#include "IMainWindow.h"
#include "ui_VRDmonitor.h"

#include <QMainWindow>
#include <mutex>

class QLocalServer;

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
};
