#pragma once

// The venue model of the monitor benchmarks and tests, on the scripted
// facade: switch i > 0 hangs on port 26 + i % 2 of switch (i - 1) / 2 and
// sees its parent on port 28; ports 1 to `devicesPerSwitch` carry one end
// device each, learned on the port at 100 Mbit/s.

#include "../compare/CompareTestSupport.h"
#include "CSnapshot.h"
#include "ConnectInfo.h"
#include "FakeNetworkController.h"
#include "TerminalTestSupport.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

struct VenueNetwork
{
    int switches = 48;
    int devicesPerSwitch = 25;

    static constexpr int kParentPort = 28;

    static QByteArray Numbered(quint64 base, int n)
    {
        return QByteArray::fromHex(QByteArray::number(base + quint64(n), 16).rightJustified(12, '0'));
    }
    static QByteArray SwitchMac(int i) { return Numbered(0x00a0de100000ULL, i); }
    static QByteArray DeviceMac(int n) { return Numbered(0x3c0000100000ULL, n); }
    static int Parent(int i) { return (i - 1) / 2; }
    static int UplinkPort(int i) { return 26 + i % 2; }
    QByteArray Device(int sw, int port) const { return DeviceMac(sw * devicesPerSwitch + port); }

    void Wire(FakeNetworkController &facade, TermModelStore &store) const
    {
        for (int i = 0; i < switches; ++i) {
            facade.AddSwitch(SwitchMac(i), "SWX-2100", "stage");
            store.SetType(SwitchMac(i), 0);
        }
        for (int i = 1; i < switches; ++i) {
            facade.SetNeighbour(SwitchMac(Parent(i)), UplinkPort(i), SwitchMac(i));
            facade.SetNeighbour(SwitchMac(i), kParentPort, SwitchMac(Parent(i)));
        }
        for (int i = 0; i < switches; ++i) {
            for (int port = 1; port <= devicesPerSwitch; ++port) {
                facade.SetValue(SwitchMac(i), QStringLiteral("GetPortSpeed"), port, 4);
                facade.SetMacTable(SwitchMac(i), port, {Device(i, port)});
            }
        }
    }

    // The connections of the network as a snapshot holds them.
    QList<ConnectInfo> Connections() const
    {
        QList<ConnectInfo> list;
        for (int i = 1; i < switches; ++i) {
            list << ConnectInfo(SwitchMac(Parent(i)), UplinkPort(i), SwitchMac(i))
                 << ConnectInfo(SwitchMac(i), kParentPort, SwitchMac(Parent(i)));
        }
        for (int i = 0; i < switches; ++i)
            for (int port = 1; port <= devicesPerSwitch; ++port)
                list << ConnectInfo(SwitchMac(i), port, Device(i, port));
        return list;
    }
};

// The network on the scripted facade beside the manager, with a snapshot
// object set in the window (empty until one is loaded); loss limit 3.
struct VenueRun
{
    static constexpr int kLossLimit = 3;

    explicit VenueRun(const VenueNetwork &network) : net(network)
    {
        f.window.SetBasicSettings(3, kLossLimit, 1800);
        f.window.SetSnapshot(&snapshot);
        net.Wire(f.facade, f.store);
    }
    ~VenueRun() { f.window.SetSnapshot(nullptr); }
    VenueRun(const VenueRun &) = delete;
    VenueRun &operator=(const VenueRun &) = delete;

    bool LoadSnapshot(const QList<ConnectInfo> &connections)
    {
        return home.isValid() && ::LoadSnapshot(snapshot, home.path(), connections) == 0;
    }

    VenueNetwork net;
    QTemporaryDir home;
    TermFixture f;
    CSnapshot snapshot;
};
