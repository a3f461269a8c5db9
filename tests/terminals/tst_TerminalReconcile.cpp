// The reconciliation of learned-address tables with the terminal list, one
// pass at a time on the calling thread, against the scripted facade.
#include "TerminalTestSupport.h"

#include "EventCode.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The tests build a TermFixture, script switches and their learned addresses, announce the
// switches, and then call f.Pass() by hand, so the state between two passes can be checked. A pass
// reads port speeds and address tables from the facade and updates the terminal list in the
// manager; the tests compare that list with the recorded store calls, job requests, debug lines
// and window signals. A recognition count of 0 means seen once, 1 means confirmed. A switch has to
// be announced before its pass, or the pass returns -1.
const QByteArray kSw = TMac("00a0de000001");
const QByteArray kSw2 = TMac("00a0de000002");
const QByteArray kAp = TMac("00a0de0000a1");
const QByteArray kT1 = TMac("3c0000000001");
const QByteArray kT2 = TMac("3c0000000002");
const QByteArray kDante = TMac("001dc1000003");

// Finds one entry whatever else the list holds. Tests that must also rule out extra entries
// compare the whole list instead.
bool Has(const QList<TermConnectInfo> &list, const QByteArray &parent, int port, const QByteArray &mac, int count)
{
    return list.contains(TermConnectInfo(parent, port, mac, count));
}

// Calls a hook on one port's speed read, then answers as the scripted facade.
class HookedFacade : public FakeNetworkController
{
public:
    std::function<void(int port)> onPortSpeed;
    // The hook runs inside the pass, before the speed is answered, so a test can change the
    // manager's or the fixture's state at a chosen port in the middle of a read.
    int GetPortSpeed(const unsigned char *mac, int port, int *speed) override
    {
        // Calling an empty std::function throws, and the tests run their first passes with no hook
        // set.
        if (onPortSpeed)
            onPortSpeed(port);
        return FakeNetworkController::GetPortSpeed(mac, port, speed);
    }
};
} // namespace

// QtTest runs the private slots in the order declared and pairs each _data slot with its test by
// name. Each test makes its own fixture, so none relies on what an earlier one left behind.
class TestTerminalReconcile : public QObject
{
    Q_OBJECT

private slots:
    void confirmedOnSecondSighting();
    void portMoveIsLossPlusNewEntry();
    void portsToMakerDevicesContributeNothing();
    void danteTerminalNeedsLink();
    void danteInterfaceKeptWhileItsDeviceIsConnected_data();
    void danteInterfaceKeptWhileItsDeviceIsConnected();
    void accessPointTerminalsAtPortMinusOne();
    void failedReadLeavesListsUnchanged_data();
    void failedReadLeavesListsUnchanged();
    void restartMidPassTouchesNothing();
    void switchLostDuringReadKeepsItsTerminalsGone();
    void unknownSwitchIsNotReconciled();
};

void TestTerminalReconcile::confirmedOnSecondSighting()
{
    TermFixture f;
    DebugLines log(DebugLines::Quiet);
    f.AddSwitch(kSw);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    // Set before the confirming pass, because the address job counted below is asked for the
    // selected switch.
    f.window.SetSelectMACAddress(kSw);
    // Created before the first pass, so its counts are running totals: 0 after the first sighting,
    // 1 after the confirmation, and still 1 after the third pass.
    QSignalSpy state(&f.window, &FakeMainWindow::NotifyNetworkStateUpdate);

    QCOMPARE(f.Pass(kSw), 0);
    QVERIFY(Has(f.Terms(), kSw, 4, kT1, 0));
    QCOMPARE(log.Count("Model Find(Term)!!! Parent:00:a0:de:00:00:01  Port:04  MacAddr:3c:00:00:00:00:01  RecognitionCnt:0"), 1);
    QCOMPARE(state.count(), 0);          // an unconfirmed terminal is no change
    // Port jobs wait for the confirmation too; the second pass asks for the first one.
    QCOMPARE(f.jobs.Count("port "), 0);

    QCOMPARE(f.Pass(kSw), 0);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 4, kT1, 1)});
    QCOMPARE(log.Count("RecognitionCnt:1"), 1);
    QCOMPARE(f.jobs.Count("port 00a0de000001 4"), 1);
    QCOMPARE(f.store.Count("term 00a0de000001 4 3c0000000001"), 1);
    QCOMPARE(f.store.Count("label 1"), 1);
    QCOMPARE(f.store.Count("detail"), 1);
    QCOMPARE(state.count(), 1);
    QCOMPARE(log.Count("NotifyNetworkStateUpdate(Update Term Connect.)"), 1);
    QCOMPARE(f.jobs.Count("ip 00a0de000001"), 1);   // the selected switch

    // Seen again: nothing new.
    QCOMPARE(f.Pass(kSw), 0);
    QCOMPARE(state.count(), 1);
    QCOMPARE(f.Terms().size(), 1);
}

void TestTerminalReconcile::portMoveIsLossPlusNewEntry()
{
    TermFixture f;
    DebugLines log(DebugLines::Quiet);
    f.AddSwitch(kSw);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Pass(kSw);
    f.Pass(kSw);
    QVERIFY(Has(f.Terms(), kSw, 4, kT1, 1));

    // The address leaves port 4 and appears on port 6 between two passes, so a single pass sees
    // both the loss and the new sighting.
    f.Learn(kSw, 4, {});
    f.Learn(kSw, 6, {kT1});
    QSignalSpy state(&f.window, &FakeMainWindow::NotifyNetworkStateUpdate);
    QCOMPARE(f.Pass(kSw), 0);
    // The count belongs to the parent, port and address together: the confirmed 1 from port 4 is
    // not carried over, and port 6 starts again at 0.
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 6, kT1, 0)});
    QCOMPARE(log.Count("Model Lost(Term)!!!  Parent:00:a0:de:00:00:01  Port:04  MacAddr:3c:00:00:00:00:01"), 1);
    QCOMPARE(f.store.Count("clear 3c0000000001"), 1);
    QCOMPARE(f.store.Count("delport 00a0de000001 4"), 1);   // link down on the old port
    // The one signal comes from the loss, since a new entry with count 0 sends none.
    QCOMPARE(state.count(), 1);

    QCOMPARE(f.Pass(kSw), 0);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 6, kT1, 1)});
}

void TestTerminalReconcile::portsToMakerDevicesContributeNothing()
{
    TermFixture f;
    f.AddSwitch(kSw);
    f.AddSwitch(kSw2);
    // Port 3 leads to the second switch (a connection from the search).
    f.facade.SetNeighbour(kSw, 3, kSw2);
    f.Announce(kSw);
    f.Announce(kSw2);
    f.Learn(kSw, 3, {kT1});
    // Port 5's table holds a maker access point: the whole port goes.
    f.store.SetType(kAp, 2);
    f.Learn(kSw, 5, {kT2, kAp});
    // The same address as on the skipped port 5. Dropping that port must not bar the address
    // elsewhere, so it is still confirmed on port 8.
    f.Learn(kSw, 8, {kT2});
    f.Pass(kSw);
    f.Pass(kSw);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 8, kT2, 1)});
}

void TestTerminalReconcile::danteTerminalNeedsLink()
{
    TermFixture f;
    f.AddSwitch(kSw);
    f.Announce(kSw);
    f.store.SetType(kDante, 1);
    f.Learn(kSw, 2, {kDante});
    f.Pass(kSw);
    // The address is in the table, but with no link state set for the device the pass makes no
    // entry, not even an unconfirmed one.
    QVERIFY(f.Terms().isEmpty());

    f.facade.SetDanteLinkState(kDante, 1);
    f.Pass(kSw);
    f.Pass(kSw);
    QVERIFY(Has(f.Terms(), kSw, 2, kDante, 1));
    // The confirming pass itself asks for no name job; the two passes after it ask for one each,
    // which gives the total of 2 below.
    QCOMPARE(f.store.Count("dante "), 0);
    // A confirmed Dante terminal asks for its name job in every pass.
    f.Pass(kSw);
    f.Pass(kSw);
    QCOMPARE(f.store.Count("dante 001dc1000003"), 2);
}

void TestTerminalReconcile::danteInterfaceKeptWhileItsDeviceIsConnected_data()
{
    QTest::addColumn<bool>("switchLost");
    // Takes away the list that ties the two addresses to one device before the last interface
    // leaves, so the clean-up has to work without it.
    QTest::addColumn<bool>("browserForgets");
    // How the secondary leaves last: its link goes down, a switch is
    // plugged into its port, or its switch is lost.
    QTest::addColumn<QString>("secondaryGoes");
    QTest::newRow("primary link down") << false << false << "link";
    QTest::newRow("primary link down, device gone from the browser") << false << true << "link";
    QTest::newRow("primary's switch lost") << true << false << "link";
    QTest::newRow("primary link down, a switch on the secondary's port") << false << false << "neighbour";
    QTest::newRow("primary link down, device gone from the browser, a switch on the secondary's port")
        << false << true << "neighbour";
    QTest::newRow("primary link down, the secondary's switch lost") << false << false << "switch";
}

// A redundant Dante device: the primary on port 2 of one switch, the
// secondary on port 3 of another.
void TestTerminalReconcile::danteInterfaceKeptWhileItsDeviceIsConnected()
{
    QFETCH(bool, switchLost);
    QFETCH(bool, browserForgets);
    QFETCH(QString, secondaryGoes);
    const QByteArray primary = TMac("001dc1000011"), secondary = TMac("001dc1000012");
    TermFixture f;
    DebugLines log(DebugLines::Quiet);
    for (const QByteArray &mac : {primary, secondary}) {
        f.store.SetType(mac, 1);
        f.facade.SetDanteLinkState(mac, 1);
    }
    // Makes the two addresses interfaces of one device; otherwise losing the primary would be the
    // loss of a whole device.
    f.facade.SetDanteInterfaces({primary, secondary});
    f.AddSwitch(kSw);
    f.AddSwitch(kSw2);
    f.Announce(kSw);
    f.Announce(kSw2);
    f.Learn(kSw, 2, {primary});
    f.Learn(kSw2, 3, {secondary});
    // Two rounds, because each switch needs two passes of its own to bring its terminal to count
    // 1.
    for (int i = 0; i < 2; ++i) {
        f.Pass(kSw);
        f.Pass(kSw2);
    }
    QCOMPARE(f.Terms().size(), 2);
    const auto event = [&f](const QByteArray &mac, int code) { return f.manager.UpdateEventInfo(mac, code, 0, 0, EventData{}); };
    // Matches kind and address together, so a caution on one interface is not taken for one on the
    // other.
    const auto hasCaution = [&f](const QByteArray &mac) {
        QList<NetworkCautionInfo> list;
        f.manager.GetNetowrkCautionInfo(list);
        return std::any_of(list.cbegin(), list.cend(), [&](const NetworkCautionInfo &c) {
            return c.GetKind() == EventDanteClockUnlocked && c.GetMacAddr() == mac;
        });
    };
    QCOMPARE(event(primary, EventDanteClockUnlocked), 6);

    // The primary leaves; the device is still connected through the secondary.
    if (switchLost) {
        // The primary's switch stays silent through four loss checks and runs out, while the
        // announcement before each check keeps the secondary's switch.
        for (int i = 0; i < 4; ++i) {
            f.Announce(kSw2);
            f.manager.DeleteConnectInfoListLostCntOver();
        }
    } else {
        // The address stays in port 2's table; the link state alone makes the pass drop the entry.
        f.facade.SetDanteLinkState(primary, 2);
        QCOMPARE(f.Pass(kSw), 0);
    }
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw2, 3, secondary, 1)});
    // Only the list entry has gone. The caution and the stored record stay as long as the other
    // interface is connected.
    QVERIFY(hasCaution(primary));
    QCOMPARE(f.store.Count("clear 001dc1000011"), 0);
    // Its events still count: the clock locks and unlocks again.
    QCOMPARE(event(primary, EventDanteClockLocked), 6);
    // Ending on unlocked for both interfaces gives the final checks cautions to find removed.
    QCOMPARE(event(primary, EventDanteClockUnlocked), 6);
    QCOMPARE(event(secondary, EventDanteClockUnlocked), 6);

    // Then the device goes on its last interface: every caution of it goes.
    if (browserForgets)
        f.facade.SetDanteInterfaces({});
    if (secondaryGoes == "link") {
        f.facade.SetDanteLinkState(secondary, 2);
        QCOMPARE(f.Pass(kSw2), 0);
    } else if (secondaryGoes == "neighbour") {
        const QByteArray kSw3 = TMac("00a0de000003");
        f.AddSwitch(kSw3);
        f.facade.SetNeighbour(kSw2, 3, kSw3);
        // No pass follows: the announcement brings in the new connection, and that alone must
        // remove the terminal on port 3.
        f.Announce(kSw2);
    } else {
        // The reverse of the loop above: now the secondary's switch is silent and runs out, while
        // the primary's is kept if it is still there.
        for (int i = 0; i < 4; ++i) {
            if (!switchLost)
                f.Announce(kSw);
            f.manager.DeleteConnectInfoListLostCntOver();
        }
    }
    QVERIFY(f.Terms().isEmpty());
    QVERIFY(!hasCaution(primary));
    QVERIFY(!hasCaution(secondary));
    // The total was 0 when the primary left, so its record is cleared only now, with the device's
    // last interface.
    QCOMPARE(f.store.Count("clear 001dc1000011"), 1);
    // A port that leads to a neighbour now clears no record of its own.
    QCOMPARE(f.store.Count("clear 001dc1000012"), secondaryGoes == "neighbour" ? 0 : 1);
    QCOMPARE(event(primary, EventDanteClockLocked), 0);   // no longer known
    QCOMPARE(event(secondary, EventDanteClockLocked), 0);
}

void TestTerminalReconcile::accessPointTerminalsAtPortMinusOne()
{
    TermFixture f;
    f.AddSwitch(kSw);
    f.AddSwitch(kAp, 2);
    f.facade.SetNeighbour(kSw, 7, kAp);
    f.Announce(kSw);
    f.Announce(kAp);
    // The table is set on the switch's port 7 and none on the access point, so the access point's
    // pass takes its terminals from there and leaves out its own address.
    f.Learn(kSw, 7, {kAp, kT1, kT2});
    QCOMPARE(f.Pass(kAp), 0);
    QCOMPARE(f.Pass(kAp), 0);
    const QList<TermConnectInfo> expected{TermConnectInfo(kAp, -1, kT1, 1), TermConnectInfo(kAp, -1, kT2, 1)};
    QCOMPARE(f.Terms(), expected);
    // The switch's own pass skips port 7: it leads to the access point.
    QCOMPARE(f.Pass(kSw), 0);
    QCOMPARE(f.Terms(), expected);
}

void TestTerminalReconcile::failedReadLeavesListsUnchanged_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("line");
    QTest::newRow("speed") << "GetPortSpeed" << "GetPortSpeed Failed. (code:0x50000002)";
    // The failing facade operation and the name in the debug line differ, hence the two columns.
    QTest::newRow("table") << "GetStatusMacaddressPort" << "GetMacAddrConnectPort Failed. (code:0x50000002)";
}

void TestTerminalReconcile::failedReadLeavesListsUnchanged()
{
    QFETCH(QString, operation);
    QFETCH(QString, line);
    TermFixture f;
    DebugLines log(DebugLines::Quiet);
    f.AddSwitch(kSw);
    f.Announce(kSw);
    f.Learn(kSw, 4, {kT1});
    f.Learn(kSw, 9, {kT2});
    f.Pass(kSw);
    f.Pass(kSw);
    const QList<TermConnectInfo> before = f.Terms();
    QCOMPARE(before.size(), 2);
    f.store.Clear();

    f.facade.SetFailure(kSw, operation, 0x50000002);
    QSignalSpy state(&f.window, &FakeMainWindow::NotifyNetworkStateUpdate);
    // An unread table must not count as an empty one, or both confirmed terminals would be
    // reported lost and their records cleared.
    QCOMPARE(f.Pass(kSw), -1);
    QCOMPARE(log.Count(line), 1);
    QCOMPARE(f.Terms(), before);
    QCOMPARE(log.Count("Model Lost(Term)"), 0);
    QCOMPARE(f.store.Count("clear "), 0);
    QCOMPARE(state.count(), 0);

    f.facade.SetFailure(kSw, operation, 0);
    QCOMPARE(f.Pass(kSw), 0);
    // The counts are still 1, so the failed pass did not make the terminals start again.
    QCOMPARE(f.Terms(), before);
}

void TestTerminalReconcile::restartMidPassTouchesNothing()
{
    TermFixture f;
    HookedFacade hooked;
    // The window now hands out this facade, so the switch, its port speed and its table are
    // scripted on it directly.
    f.window.SetNetworkController(&hooked);
    hooked.AddSwitch(kSw, "SWX-2100", "sw");
    f.store.SetType(kSw, 0);
    f.Announce(kSw);
    hooked.SetValue(kSw, QStringLiteral("GetPortSpeed"), 4, 4);
    hooked.SetMacTable(kSw, 4, {kT1});
    f.Pass(kSw);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 4, kT1, 0)});

    // A restart request arrives while port 10 is being read.
    hooked.onPortSpeed = [&f](int port) {
        // Port 4 has already been read by then, so the second sighting of its terminal is known
        // but must not be applied: the count stays 0 until a pass completes.
        if (port == 10)
            f.restart = true;
    };
    // Leaves out the first pass, so the total below is that of the interrupted one: 9 ports x 2 +
    // 1 = 19.
    hooked.ClearCalls();
    QCOMPARE(f.Pass(kSw), -1);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 4, kT1, 0)});
    // Ports 1 to 9 read twice each (speed, and the table read checks the link), port 10 once.
    QCOMPARE(hooked.CallCount(QStringLiteral("GetPortSpeed")), 19);
    QCOMPARE(f.jobs.Count("port "), 0);

    hooked.onPortSpeed = nullptr;
    f.restart = false;
    QCOMPARE(f.Pass(kSw), 0);
    QCOMPARE(f.Terms(), QList<TermConnectInfo>{TermConnectInfo(kSw, 4, kT1, 1)});
}

void TestTerminalReconcile::switchLostDuringReadKeepsItsTerminalsGone()
{
    TermFixture f;
    HookedFacade hooked;
    f.window.SetNetworkController(&hooked);
    hooked.AddSwitch(kSw, "SWX-2100", "sw");
    f.store.SetType(kSw, 0);
    f.Announce(kSw);
    hooked.SetValue(kSw, QStringLiteral("GetPortSpeed"), 4, 4);
    hooked.SetMacTable(kSw, 4, {kT1});
    f.Pass(kSw);
    f.Pass(kSw);
    QCOMPARE(f.Terms().size(), 1);

    // The loss check runs out the switch's count while its table is read.
    hooked.onPortSpeed = [&f](int port) {
        // Port 4's table has been read before this point and still holds the terminal; applying it
        // after the switch is lost would bring the entry back.
        if (port == 20) {
            for (int i = 0; i < 4; ++i)
                f.manager.DeleteConnectInfoListLostCntOver();
        }
    };
    QCOMPARE(f.Pass(kSw), -1);
    QVERIFY(f.Terms().isEmpty());
    QList<SlaveConnectInfo> slaves;
    f.manager.GetSlaveConnectInfoList(slaves);
    // Shows that the loss check really removed the switch, and that the rest of the pass did not
    // restore it.
    QVERIFY(slaves.isEmpty());
}

void TestTerminalReconcile::unknownSwitchIsNotReconciled()
{
    TermFixture f;
    f.AddSwitch(kSw);
    f.Learn(kSw, 4, {kT1});
    // The facade knows the switch and its table, but without an announcement the manager does not,
    // so the pass is refused and adds nothing.
    QCOMPARE(f.Pass(kSw), -1);
    QVERIFY(f.Terms().isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include that follows
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTerminalReconcile)
#include "tst_TerminalReconcile.moc"
