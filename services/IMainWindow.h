#pragma once

#include "EVrdRet.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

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

    class Ref;

    // The process-wide window pointer, set by the window's constructor and
    // cleared by its destructor before anything it owns goes. A look-up hands
    // out a Ref that holds a use of the window while it lives, and clearing
    // (or replacing) the pointer waits until the uses taken before it have
    // ended, so a thread still running at exit either finds null or finishes
    // its call on a window that is still whole. Keep a Ref only around the
    // calls on the window: they never block, so the wait is a short one.
    static Ref GetMainWindow();
    static void SetMainWindow(IMainWindow *window);
    // Clears the pointer if it is still this window's.
    static void ClearMainWindow(IMainWindow *window);
    // One question to the window, or `fallback` when there is none; the use
    // ends with the call, so a thread that goes on working holds none.
    template <class R, class F>
    static R Ask(R (IMainWindow::*question)(), F fallback);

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

    // The adapter watch saw the PC's adapters change. An adapter keeps its
    // name when its MAC changes (a docking station, a MAC randomiser), so the
    // window takes the chosen adapter's MAC again by its name: every frame
    // carries it as its source. Called from the watch's thread; quick.
    virtual void RefreshNetworkIFMacAddress() {}

    // What keeps the switch layer from capturing, as far as the user can
    // mend it: this user may not capture (not in the helper's group, or the
    // helper without its right), this user is in the group but this login
    // began before the grant, there is no capture helper, the installed one
    // is of another build, the adapter is not there, the capture helper
    // stopped answering and was ended (the switch layer starts a new one),
    // capture helpers keep stopping (the switch layer goes on starting new
    // ones, less and less often), or something else that the reason names.
    enum class CaptureProblem {
        None, NoRight, NewLoginNeeded, NoHelper, OtherBuild, NoAdapter, HelperStopped, HelperKeepsStopping, Other
    };
    // The switch layer could not open its capture (or a send) on `device`
    // for `reason`, the capture link's own words; CaptureProblem::None, with
    // an empty reason, once the capture has opened after that. Told once per
    // adapter and reason, from the switch layer's threads: quick, touches no
    // widget.
    virtual void ReportCaptureProblem(CaptureProblem, const QByteArray & /*device*/, const QString & /*reason*/) {}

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
    static constexpr int kNoAdapterMac = VRD_ERR_NOT_FOUND;

private:
    static void WaitForUses();

    static inline std::atomic<IMainWindow *> s_mainWindow{nullptr};
    static inline std::atomic<int> s_uses{0};
};

// A use of the window: null when there is no window. Neither copied nor
// moved, so a use cannot outlive the scope that took it.
class IMainWindow::Ref
{
public:
    Ref()
    {
        // Counted before the pointer is read, and the clearing stores null
        // before it reads the count (both sequentially consistent): either
        // this look-up finds null, or the clearing sees its use and waits.
        s_uses.fetch_add(1);
        m_window = s_mainWindow.load();
        if (!m_window)
            s_uses.fetch_sub(1);
    }
    ~Ref()
    {
        if (m_window)
            s_uses.fetch_sub(1);
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;

    explicit operator bool() const { return m_window != nullptr; }
    IMainWindow *operator->() const { return m_window; }
    IMainWindow *get() const { return m_window; }

private:
    IMainWindow *m_window = nullptr;
};

inline IMainWindow::Ref IMainWindow::GetMainWindow() { return Ref(); }

template <class R, class F>
R IMainWindow::Ask(R (IMainWindow::*question)(), F fallback)
{
    const Ref window = GetMainWindow();
    return window ? (window.get()->*question)() : R(fallback);
}

inline void IMainWindow::SetMainWindow(IMainWindow *window)
{
    IMainWindow *old = s_mainWindow.exchange(window);
    if (old && old != window)
        WaitForUses();
}

inline void IMainWindow::ClearMainWindow(IMainWindow *window)
{
    IMainWindow *expected = window;
    if (s_mainWindow.compare_exchange_strong(expected, nullptr))
        WaitForUses();
}

// A use taken after the change holds the new pointer, or none; those of the
// old one end with their call.
inline void IMainWindow::WaitForUses()
{
    while (s_uses.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}
