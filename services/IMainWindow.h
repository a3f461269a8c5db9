#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

class CModelInfo;
class CNetworkController;
class CNetworkManager;
class CSnapshot;
class SlaveSettingDialog;

// What the main window offers the layers below it. VRDmonitor implements it;
// tests implement it with a double. The accessors are called from any thread
// and hand out copies taken under the window's own data lock; none of them
// touches a widget or blocks.
//
// The Notify* methods are the window's argument-less signals. The window
// declares them under "signals:" with these exact signatures, so calling them
// through this interface emits the signal, and the automatic connection runs
// the slot later in the GUI thread.
class IMainWindow
{
public:
    virtual ~IMainWindow() = default;

    // The process-wide window pointer, set by the window's constructor and
    // cleared by its destructor before anything it owns goes, so that a
    // thread left running at exit finds null instead of a destroyed window.
    static IMainWindow *GetMainWindow() { return s_mainWindow.load(); }
    static void SetMainWindow(IMainWindow *window) { s_mainWindow.store(window); }

    virtual CModelInfo *GetModelInfo() = 0;
    virtual CNetworkController *GetNetworkController() = 0;
    virtual CNetworkManager *GetNetworkManager() = 0;
    virtual CSnapshot *GetSnapshot() = 0;

    virtual QByteArray GetNetworkIFDeviceName() = 0;
    virtual int GetNetworkIFMacAddress(QByteArray &mac) = 0;
    virtual int GetNetworkIFMacAddressRaw(unsigned char *mac) = 0;
    virtual QByteArray GetSelectMACAddress() = 0;

    virtual int GetMoniTimeIntSlave() = 0;
    virtual int GetMoniNumTimeLossDetectSlave() = 0;
    virtual int GetMoniTimeIntTermInfo() = 0;

    virtual SlaveSettingDialog *GetSlaveSettingDialog() = 0;

    virtual void NotifyDetailDevInfoUpdate() = 0;
    virtual void NotifyNetworkStateUpdate() = 0;
    virtual void NotifyConnectPortInfoUpdate() = 0;
    virtual void NotifyDANTEInfoUpdate() = 0;
    virtual void NotifyWirelessAPInfoUpdate() = 0;
    virtual void NotifySnapshotFileSaveComplete() = 0;
    virtual void NotifyNotifyMessageDispRequest() = 0;
    virtual void NotifyHistoryMessageDispRequest() = 0;
    virtual void NotifyListUpdateRequest() = 0;
    virtual void NotifyIpAddrTebleUpdate() = 0;

    // Result of GetNetworkIFMacAddressRaw while no adapter MAC is set.
    static constexpr int kNoAdapterMac = 0x10000001;

private:
    static inline std::atomic<IMainWindow *> s_mainWindow{nullptr};
};
