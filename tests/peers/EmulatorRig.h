#pragma once

// The real facade and model store on a veth pair with the switch emulator at
// the far end, behind the test window: what the end-to-end tests of the
// queries and the terminals (and the terminal benchmark) stand on. Needs root.

#include "CModelInfo.h"
#include "CNetworkController.h"
#include "CWinPcapController.h"
#include "FakeMainWindow.h"
#include "NetnsVethPair.h"
#include "NetworkSearchReply.h"
#include "ParameterCatalogue.h"
#include "SwitchEmulatorProcess.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <memory>

// The facade with its link controller in reach, to wait for the open capture.
class RigFacade : public CNetworkController
{
public:
    using CNetworkController::Link;
};

class EmulatorRig
{
public:
    explicit EmulatorRig(const QString &tag) : pair(tag) {}
    ~EmulatorRig() { Stop(); }

    // A switch MAC of the maker's first prefix, so the store classifies the
    // emulated switches by their model names.
    static QByteArray MakerSwitchMac(int n)
    {
        return QByteArray::fromHex(QByteArray(TESS_MAKER_OUI_1) + QByteArray::number(0x200000 + n, 16).right(6));
    }

    // `switches` emulated switches, numbered from 1, answering as
    // MakerSwitchMac, or with `makerMacs` false as the emulator's own
    // SwitchEmulatorProcess::SwitchMac. `custom`: a facade to start in place
    // of a plain one.
    bool Start(int switches, QString *error, bool makerMacs = true, std::unique_ptr<RigFacade> custom = {})
    {
        QStandardPaths::setTestModeEnabled(true);
        if (!pair.Create(error) || !emulator.Start(pair, error))
            return false;
        window.SetNetworkIF(pair.HostInterface().toLatin1(), pair.HostMac());
        info = std::make_unique<CModelInfo>();
        window.SetModelInfo(info.get());
        facade = custom ? std::move(custom) : std::make_unique<RigFacade>();
        window.SetNetworkController(facade.get());
        if (!Emu(QStringLiteral("switches %1").arg(switches)))
            return Fail(error, "switches");
        for (int i = 1; makerMacs && i <= switches; ++i) {
            if (!Emu(QStringLiteral("mac %1 %2").arg(i).arg(SwitchEmulatorProcess::MacText(MakerSwitchMac(i)))))
                return Fail(error, "mac");
        }
        // The window's start-up order; the adapter watch's first pass reopens
        // the capture once, so wait for it and then for the open capture.
        if (facade->ClearSwitchData() != 0 || facade->Start() != 0 || facade->ChangeNetworkIF() != 0)
            return Fail(error, "facade start");
        if (!WaitUntil([this] { return facade->Link().AdapterWatchPasses() >= 1; }, 5000)
            || !WaitUntil([this] { return facade->Link().Link().IsCaptureOpen(); }, 3000))
            return Fail(error, "capture not open");
        return true;
    }

    // Facade first (its threads call into the store), then the store. The
    // caller has ended the workers that use either.
    void Stop()
    {
        window.SetNetworkController(nullptr);
        facade.reset();
        window.SetModelInfo(nullptr);
        info.reset();
        emulator.Stop();
        pair.Remove();
    }

    bool Emu(const QString &command) { return emulator.Command(command); }

    static int ParamId(const char *name)
    {
        const ParameterInfo *row = FindParameter(name);
        return row ? row->id : -1;
    }
    // "param <sw> <id> <index> 0 int <value>": one integer of a switch.
    bool SetInt(int sw, const char *name, int index, qint64 value)
    {
        return Emu(QStringLiteral("param %1 %2 %3 0 int %4").arg(sw).arg(ParamId(name)).arg(index).arg(value));
    }
    bool SetText(int sw, const char *name, const QString &text)
    {
        return Emu(QStringLiteral("param %1 %2 0 0 text %3").arg(sw).arg(ParamId(name)).arg(text));
    }

    // One network search; the replies that came within the time.
    QList<NetworkSearchReply> Search(int expected, int timeoutMs)
    {
        QList<NetworkSearchReply> replies;
        if (facade->NetworkSearch() != 0)
            return replies;
        QElapsedTimer clock;
        clock.start();
        while (replies.size() < expected && clock.elapsed() < timeoutMs) {
            NetworkSearchReply r{};
            if (facade->GetNetworkSearchReply(&r) == 0x50030000)
                replies << r;
            else
                QThread::msleep(2);
        }
        return replies;
    }

    template <class Condition>
    static bool WaitUntil(Condition condition, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    NetnsVethPair pair;
    SwitchEmulatorProcess emulator;
    FakeMainWindow window;
    std::unique_ptr<CModelInfo> info;
    std::unique_ptr<RigFacade> facade;

private:
    static bool Fail(QString *error, const char *what)
    {
        if (error)
            *error = QString::fromLatin1(what);
        return false;
    }
};
